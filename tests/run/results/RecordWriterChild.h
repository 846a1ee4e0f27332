#pragma once

// The process the crash test kills: it opens the result store of a folder and appends records
// ("record N" in every text column, N counting on from the rows already saved) as fast as it
// can with short pauses, printing "saved N" each time data.dat has committed N rows.
inline constexpr char RecordWriterSwitch[] = "--write-records";
int RunRecordWriter(int argc, char **argv);
