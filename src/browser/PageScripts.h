#pragma once

#include <QString>
#include <QStringView>

// The page scripts: every piece of JavaScript that Garner runs in a page is built here, and
// every text that goes into one as a string literal goes through JsStringBody. A script
// reports back only by raising an alert with a marker ("{hadSearch}", "{hadGoNext}" ...).
//
// The scripts are kept exactly as the rules in the field expect them, blanks at line ends and
// the missing last line end included: users' own page code and stored keys were tuned
// against these texts.

// The body of a JavaScript string literal delimited by quote: the quote itself and the
// backslash get a backslash, CR, LF, U+2028 and U+2029 become escapes. A text without
// those characters comes out unchanged.
QString JsStringBody(QStringView text, QChar quote);

// text as a single-quoted JavaScript literal.
QString QuoteJs(QStringView text);

// "SetOneInputValue" + suffix: the function name a set-input script reports under.
// Suffixes: "_101" login user name, "_102" login password, "_103" search keyword.
QString SetInputFunctionName(const QString &suffix);

// Types value into the first INPUT (or TEXT) element whose "111" + innerHTML + outerHTML
// contains the trimmed key, then raises the call message
// "{F_Call}" key "{@KEY@}" F "{@KEY@}" "2" "{@KEY@}" "{F_Call_Finished}". Nothing is
// raised when no element matches.
QString SetInputScript(const QString &key, const QString &value, const QString &suffix);

// Clicks the first INPUT, A or BUTTON whose markup contains the trimmed key and raises
// "{hadSearch}"; raises "{noneSearch}" when none does.
QString SearchClickScript(const QString &key);

// Clicks every INPUT, A or BUTTON whose head text contains the trimmed key; when none does,
// every element of any tag whose start tag begins with the key. doneMarker is raised
// before each click and failMarker when nothing matched, each only when not blank.
QString ClickElementScript(const QString &key, const QString &doneMarker, const QString &failMarker);

// As the click-element passes, but each pass stops at its first match, which it clicks and
// then reports with "{hadGoNext}"; "{NoneGoNext}" when nothing matched.
QString NextPageScript(const QString &key);

// The user's page code followed by CR LF and the "{hadGoNext}" report.
QString UserCodeScript(const QString &code);

// Where Garner's own reports come from. A page can raise the same marker words itself (from
// its own scripts or from the click handlers that Garner's clicks set off), so every alert
// of Garner's scripts begins with a token that the page never sees, and only an alert that
// carries it counts as a report.
//
// Run once before each of Garner's own scripts in the isolated world they run in: from
// then on alert there puts token in front of its text. The page's own world keeps its alert.
QString OwnWorldAlertScript(const QString &token);
// code in the page's own world (user code, which may call the page's functions), with
// alert, as code itself names it, putting token in front; "var" declarations still go to
// the page. Alerts of the page's functions that code calls carry no token.
QString TokenAlertBlock(const QString &token, const QString &code);

// name + "_Result=" + position: the answer to a "_Call" message, run as a script of its own.
// The name comes from the page's alert, so only a plain identifier is answered; for any
// other name the reply is empty and nothing is to be run.
QString ResultReplyScript(const QString &name, qsizetype position);

// [A-Za-z_][A-Za-z0-9_]*: a name that can go into a script as it is.
bool IsScriptIdentifier(QStringView name);

// Injected into every sub-frame of a page (in an isolated world, so the page can neither
// see nor override it): reports the frame's load start and, at its load end, its address
// and markup as console messages token + JSON {kind, frame, url[, html]}. This is how
// sub-frame events and sources reach Garner.
QString FrameReporterScript(const QString &token);

// Pick mode: outlines the element under the mouse; a click (which the page never sees, so a
// link is not followed) leaves the mode and raises "{PickElement}" + JSON {"offset", "tag"},
// offset being where the element's start tag begins in the document element's markup;
// Esc leaves it and raises "{PickCancel}". Running it again restarts the mode.
QString PickModeScript();

// Leaves pick mode without a report; harmless when the page is not in it.
QString StopPickScript();

// Answers (as the script's value, no alert) whether the page shows text: in the text a reader
// sees, or in the markup of its elements, which is how an element identifier is found.
QString PageShowsScript(const QString &text);

// The element reader (PageScriptsElements.cpp): reads an element rule's records in the page
// and in its frames of the same origin and answers, as the script's value, the JSON text that
// ReadElementAnswer reads. query is the JSON of ElementQueryJson. Every selector is tried
// first, so one the browser rejects is answered as {"error", "field"} even on a page without
// records. Run in Garner's own world: the page can neither see it nor change what it reads.
// A field with "mark": true has the elements it takes outlined (the editor's preview).
QString ElementReaderScript(const QString &query);
