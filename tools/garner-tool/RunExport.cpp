/*
 * Chooses between a file writer and a database upsert by format name, then exports the table's
 * visible columns with the chosen one. Failures come back as false with a message in error rather
 * than as an exception.
 */
#include "RunExport.h"

#include "DataTable.h"
#include "DatabaseExport.h"
#include "ResultExport.h"
#include "RunOptions.h"

using namespace Qt::StringLiterals;

bool ExportRuleResults(const TDataTable &table, const QString &file, const QString &format, const QString &ruleId,
                       const QStringList &keyColumns, QString &error)
{
    const std::optional<TExportFormat> chosen = FormatOfName(format);
    // A name that is neither a file format nor DatabaseFormat is refused before anything is
    // written.
    if (!chosen && format != DatabaseFormat) {
        error = u"no export format is named %1"_s.arg(format);
        return false;
    }
    TExportOptions options;
    options.Columns = VisibleExportColumns(table);
    try {
        if (chosen) {
            options.Format = *chosen;
            ExportResults(table, options, file);
        } else {
            // The file argument is read as a database address here, and ruleId and keyColumns go
            // with it so the target table can be upserted on the rule's key.
            ExportToDatabase(table, options, TDatabaseTarget{ParseDatabaseAddress(file), ruleId, keyColumns, QString()});
        }
        return true;
    } catch (const TExportError &e) {
        error = e.Message();
        return false;
    }
}
