#pragma once

#include "RuleCheck.h"

#include <QStringList>
#include <functional>

class QIODevice;
class QTextStream;

// "garner-tool rules": the rule library and the rule store from the command line, through
// the classes the windows use. Errors go to err with status 1 (a failed command) or 2
// (a wrong command line); a command that fails writes nothing.
//
//   list                               level, type, id, name per node, tab-separated
//   show ID [--show-password]          the rule as JSON
//   put [--parent ID] FILE|-           create (under --parent) or update a rule from JSON
//   mkdir NAME [--parent ID]           a new category
//   delete ID                          a node without children, with its stored rule
//   export ID... -o FILE [--with-password]
//                                      rules and categories to a rule file (.cjz); the
//                                      login passwords only when asked for
//   import FILE [--parent ID]          a rule file under a node, with new ids
//   check                              both files read strictly; every problem with its place;
//                                      element rules' selectors tried by judge
//   demo                               the category "示例" with the demo rules (DemoRules.h)
//   detect PAGE_FILE|URL [--put --parent ID]
//                                      a rule for the page's main list, printed as "show" prints
//                                      one, or stored as a new rule; an address is loaded in
//                                      the browser by readLivePage (refused without one)
//
// --home DIR anywhere on the line names the program folder.
//
// The browser is not part of this library, so that the commands without a page start without
// the browser engine; a caller that has it hands in the reader of live pages: true with the
// page's markup in source, or false with the reason in error (ReadRenderedSource).
using TLivePageReader = std::function<bool(const QString &address, QString &source, QString &error)>;
int RunRulesTool(const QStringList &arguments, QTextStream &out, QTextStream &err, QIODevice &in,
                 const TLivePageReader &readLivePage = {}, const TElementJudge &judge = {});

// Whether the command line reads a live page (detect with an address) or checks a store with
// an element rule, which needs a
// widget application with the browser engine prepared before it, and a live-page reader.
bool RulesToolNeedsBrowser(const QStringList &arguments);

// The usage text.
QString RulesToolUsage();
