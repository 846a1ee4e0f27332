/*
 * Builds the JavaScript texts run in pages: element fill, search and click scripts assembled from
 * template lines, alert wrappers that tag messages with a token, a frame reporter, pick mode and a
 * visibility check. Template lines carry $Name$ tokens that FillLine replaces with field values.
 * Fields named with a leading Q arrive already quoted by QuoteJs or QuoteKey. JoinScript then
 * joins the lines with CR LF. The scripts report back through alert texts in braces, such as
 * {hadGoNext}, or through console lines that start with a token.
 */
#include "PageScripts.h"

#include "CommaList.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

// Stand-ins for the click-element script's optional alert lines.
constexpr QStringView DoneAlertLine = u"$DoneAlert$";
constexpr QStringView FailAlertLine = u"$FailAlert$";

using TFields = std::initializer_list<std::pair<QStringView, QString>>;

// Puts the field values in place of their $Name$ tokens in one pass, so that a value that
// itself holds a "$" is never read as a token.
QString FillLine(QStringView line, const TFields &fields)
{
    QString out;
    out.reserve(line.size() + 32);
    qsizetype i = 0;
    // With fields {S: "_X"}, the line "key$S$=1" becomes "key_X=1". Text between tokens is copied
    // as it stands.
    while (i < line.size()) {
        const qsizetype open = line.indexOf(u'$', i);
        if (open < 0) {
            out += line.mid(i);
            break;
        }
        out += line.mid(i, open - i);
        const qsizetype close = line.indexOf(u'$', open + 1);
        // Template lines keep "$" in pairs, so every opening "$" has a closing one after it.
        Q_ASSERT(close > open);
        const QStringView name = line.mid(open + 1, close - open - 1);
        bool known = false;
        for (const auto &[fieldName, value] : fields) {
            if (fieldName == name) {
                out += value;
                known = true;
                break;
            }
        }
        if (!known)
            out += line.mid(open, close - open + 1); // a stand-in line, resolved by the caller
        i = close + 1;
    }
    return out;
}

// Every line but the last ends with CR LF; the last one only when lastLineEnds is set.
QString JoinScript(const QStringList &lines, bool lastLineEnds)
{
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines[i];
        // For lines a, b and c with lastLineEnds false the result is "a\r\nb\r\nc"; with it set, a
        // final "\r\n" follows c.
        if (i + 1 < lines.size() || lastLineEnds)
            out += u"\r\n"_s;
    }
    return out;
}

QStringList FillLines(std::initializer_list<QStringView> lines, const TFields &fields)
{
    QStringList out;
    out.reserve(qsizetype(lines.size()));
    for (QStringView line : lines)
        out.append(FillLine(line, fields));
    return out;
}

} // namespace

QString JsStringBody(QStringView text, QChar quote)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == quote || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += u"\\n"_s;
        } else if (c == u'\r') {
            out += u"\\r"_s;
        } else if (c == QChar(0x2028) || c == QChar(0x2029)) {
            // QString::number(0x2028, 16).toUpper() gives "2028", and both characters have four
            // hex digits, so the escape is always complete.
            out += u"\\u"_s + QString::number(c.unicode(), 16).toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

QString QuoteJs(QStringView text)
{
    return QChar(u'\'') + JsStringBody(text, u'\'') + QChar(u'\'');
}

namespace {

// An element identifier as the page's own markup can hold it: the browser reads every line
// break of a page as LF, while a stored identifier may carry CR LF.
QString QuoteKey(const QString &key)
{
    // The key is trimmed before quoting, so a stored "Next\r\n" searches for 'Next', and an inner
    // "a\r\nb" for 'a\nb'.
    QString text = TrimText(key);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return QuoteJs(text);
}

} // namespace

// A suffix of "2" gives "SetOneInputValue2", the name the fill script reports in its alert.
QString SetInputFunctionName(const QString &suffix)
{
    return u"SetOneInputValue"_s + suffix;
}

QString SetInputScript(const QString &key, const QString &value, const QString &suffix)
{
    const QString function = SetInputFunctionName(suffix);
    const TFields fields = {
        {u"S", suffix},
        {u"F", function},
        {u"QKey", QuoteJs(key)},
        {u"QTrimKey", QuoteKey(key)},
        {u"QValue", QuoteJs(value)},
        {u"QF", QuoteJs(function)},
        {u"QType", QuoteJs(u"2")},
    };
    // Each variable carries the suffix, so several fill scripts can share one page without
    // clashing. The loop takes document.all's length before it starts and fills the first INPUT or
    // TEXT element whose inner and outer markup hold the trimmed key. The "111" prefix makes any
    // real match land at index 3 or later, so indexOf > 0 means found. The alert reports the
    // untrimmed key with the function name and type between {@KEY@} separators.
    return JoinScript(FillLines({
    uR"js( var key$S$,i$S$,origLength$S$, obj$S$; var $F$_Result = 0;)js",
    uR"js( key$S$=$QKey$; var BaseCallFunName$S$=$QF$;)js",
    uR"js( var BaseCallType$S$=$QType$;)js",
    uR"js( origLength$S$ = document.all.length; )js",
    uR"js( for (i$S$ = 0; i$S$ < origLength$S$; i$S$++) )js",
    uR"js( { )js",
    uR"js(   if ((document.all[i$S$].tagName.toUpperCase() == "INPUT")||(document.all[i$S$].tagName.toUpperCase() == "TEXT") )   { )js",
    uR"js(     var data$S$ = "111" + document.all[i$S$].innerHTML + document.all[i$S$].outerHTML;)js",
    uR"js(     if(data$S$.indexOf($QTrimKey$)>0) )js",
    uR"js(     { )js",
    uR"js(       obj$S$ = document.all[i$S$];)js",
    uR"js(       obj$S$.value= $QValue$; )js",
    uR"js(    alert("{$F$_Call}" + key$S$ + "{@KEY@}" + BaseCallFunName$S$ +"{@KEY@}"     + BaseCallType$S$ +"{@KEY@}" + "{$F$_Call_Finished}");  )js",
    uR"js(       break;)js",
    uR"js(     } )js",
    uR"js(   } )js",
    uR"js( } ;)js",
    }, fields), false);
}

QString SearchClickScript(const QString &key)
{
    const TFields fields = {
        {u"S", u"_SeachPost"_s},
        {u"QTrimKey", QuoteKey(key)},
    };
    // Clicks the first INPUT, A or BUTTON element whose outer markup holds the trimmed key, then
    // alerts {hadSearch}; when nothing matches it alerts {noneSearch}. With the three-character
    // prefix, a length below 5 means the outer markup had fewer than two characters, and inner
    // markup is used instead.
    return JoinScript(FillLines({
    uR"js( var i$S$=-1,origLength$S$, obj$S$, One$S$, data$S$, flag; )js",
    uR"js( origLength$S$ = document.all.length;  flag = false;)js",
    uR"js( for (var i$S$ = 0; i$S$ < origLength$S$; i$S$++)  )js",
    uR"js({)js",
    uR"js(   var f$S$=((document.all[i$S$].tagName.toUpperCase() == "INPUT")||(document.all[i$S$].tagName.toUpperCase() == "A")||(document.all[i$S$].tagName.toUpperCase() == "BUTTON"));)js",
    uR"js(   if(f$S$==true) )js",
    uR"js(   { )js",
    uR"js(     data$S$ = "111" + document.all[i$S$].outerHTML; )js",
    uR"js(     if(data$S$.length < 5) {data$S$ = "111" + document.all[i$S$].innerHTML;} )js",
    uR"js(     if(data$S$.indexOf($QTrimKey$)>0) )js",
    uR"js(     { )js",
    uR"js(       document.all[i$S$].click(); flag = true;)js",
    uR"js(       alert("{hadSearch}"); break;)js",
    uR"js(     }; )js",
    uR"js(   })js",
    uR"js( } )js",
    uR"js(if (!flag) {alert("{noneSearch}"); };)js",
    }, fields), false);
}

QString ClickElementScript(const QString &key, const QString &doneMarker, const QString &failMarker)
{
    const TFields fields = {{u"QTrimKey", QuoteKey(key)}};
    // Both passes compare the key against a short window: the start tag plus the text up to the
    // first "</" and nine characters more. For "<b>Next</b>" the window is "11111<b>Next</b>". The
    // first pass clicks every matching INPUT, A or BUTTON element without stopping. Only when none
    // matched does the second pass run. It checks elements of any tag but accepts only a key
    // starting at index 1 to 9. Here "Next" starts at 8, so it is accepted.
    const QStringList lines = FillLines({
    uR"js( var i,origLength, obj, Flag2; var ClickElememnt_Result = 0;)js",
    uR"js( Flag2 = false; origLength = document.all.length; )js",
    uR"js( for (i = 0; i < origLength; i++) )js",
    uR"js( { )js",
    uR"js(   if ((document.all[i].tagName.toUpperCase() == "INPUT")||(document.all[i].tagName.toUpperCase() == "A")||(document.all[i].tagName.toUpperCase() == "BUTTON"))    { )js",
    uR"js(     var data = "111" + document.all[i].outerHTML; )js",
    uR"js(     if(data.length < 5) {data = "111" + document.all[i].innerHTML} )js",
    uR"js(     var a = data.indexOf(">");)js",
    uR"js(     var data1 = data.substring(a + 1, data.length);)js",
    uR"js(     var data2 = data.substring(1, a + 1);)js",
    uR"js(     a = data1.indexOf("</");)js",
    uR"js(     data2 = "111" + data2 + data1.substring(0, a + 10); )js",
    uR"js(     if(data2.indexOf($QTrimKey$)>0) )js",
    uR"js(     { )js",
    uR"js(        Flag2 = true;)js",
    DoneAlertLine,
    uR"js(       document.all[i].click(); )js",
    uR"js(     } )js",
    uR"js(   } )js",
    uR"js( } )js",
    uR"js( if(!Flag2))js",
    uR"js({)js",
    uR"js( for (i = 0; i < origLength; i++) )js",
    uR"js( { )js",
    uR"js(   { )js",
    uR"js(     var data = "111" + document.all[i].outerHTML; )js",
    uR"js(     if(data.length < 5) {data = "111" + document.all[i].innerHTML} )js",
    uR"js(     var a = data.indexOf(">");)js",
    uR"js(     var data1 = data.substring(a + 1, data.length);)js",
    uR"js(     var data2 = data.substring(1, a + 1);)js",
    uR"js(     a = data1.indexOf("</");)js",
    uR"js(     data2 = "111" + data2 + data1.substring(0, a + 10); )js",
    uR"js(     a = data2.indexOf($QTrimKey$); )js",
    uR"js(     if((a>0)&&(a<10)) )js",
    uR"js(     {)js",
    uR"js(       Flag2 = true;)js",
    DoneAlertLine,
    uR"js(         document.all[i].click(); )js",
    uR"js(     } )js",
    uR"js(   } )js",
    uR"js( } )js",
    uR"js(})js",
    FailAlertLine,
    }, fields);
    // The alert lines exist only for markers that are given; the markers go in untrimmed.
    QStringList script;
    // The two alert lines pass FillLine unchanged because their names are not fields, so they
    // compare equal here. A blank marker drops its line, and the marker is escaped for the double
    // quotes it is placed in.
    for (const QString &line : lines) {
        if (line == DoneAlertLine) {
            if (!TrimText(doneMarker).isEmpty())
                script.append(u"alert(\""_s + JsStringBody(doneMarker, u'"') + u"\"); "_s);
        } else if (line == FailAlertLine) {
            if (!TrimText(failMarker).isEmpty())
                script.append(u"if(!Flag2) {alert(\""_s + JsStringBody(failMarker, u'"') + u"\");}; "_s);
        } else {
            script.append(line);
        }
    }
    // The last line ends with CR LF as well, so text appended after the script starts on a line of
    // its own.
    return JoinScript(script, true);
}

QString NextPageScript(const QString &key)
{
    const TFields fields = {{u"QTrimKey", QuoteKey(key)}};
    // Uses the same two passes as ClickElementScript but stops at the first match and alerts
    // {hadGoNext}. The first pass keeps only the start tag when no "</" follows it. When neither
    // pass matches, it alerts {NoneGoNext}.
    return JoinScript(FillLines({
    uR"js( var i,origLength, obj, Flag2; GoNext_Result = 0; )js",
    uR"js( Flag2 = false; origLength = document.all.length; )js",
    uR"js( for (i = 0; i < origLength; i++) )js",
    uR"js( { )js",
    uR"js(   if ((document.all[i].tagName.toUpperCase() == "INPUT")||(document.all[i].tagName.toUpperCase() == "A")||(document.all[i].tagName.toUpperCase() == "BUTTON"))    { )js",
    uR"js(     var data = "111" + document.all[i].outerHTML; )js",
    uR"js(     if(data.length < 5) {data = "111" + document.all[i].innerHTML} )js",
    uR"js(     GoNext_Result = 0; )js",
    uR"js(     var a = data.indexOf(">");)js",
    uR"js(     if(data.length == 0){var data1 = ""} else {var data1 = data.substring(a + 1, data.length);})js",
    uR"js(     var data2 = data.substring(1, a + 1);)js",
    uR"js(     a = data1.indexOf("</");)js",
    uR"js(     if(a<0){data2 = "111" + data2;} else {data2 = "111" + data2 + data1.substring(0, a + 10);} )js",
    uR"js(     if(data2.indexOf($QTrimKey$)>0) )js",
    uR"js(     { )js",
    uR"js(       Flag2 = true;)js",
    uR"js(       document.all[i].click(); )js",
    uR"js(       alert("{hadGoNext}"); break;)js",
    uR"js(     } )js",
    uR"js(   } )js",
    uR"js( } )js",
    uR"js( if(!Flag2))js",
    uR"js({)js",
    uR"js( for (i = 0; i < origLength; i++) )js",
    uR"js( { )js",
    uR"js(   { )js",
    uR"js(     var data = "111" + document.all[i].outerHTML; )js",
    uR"js(     if(data.length < 5) {data = "111" + document.all[i].innerHTML} )js",
    uR"js(     var a = data.indexOf(">");)js",
    uR"js(     var data1 = data.substring(a + 1, data.length);)js",
    uR"js(     var data2 = data.substring(1, a + 1);)js",
    uR"js(     a = data1.indexOf("</");)js",
    uR"js(     data2 = "111" + data2 + data1.substring(0, a + 10); )js",
    uR"js(     a = data2.indexOf($QTrimKey$); )js",
    uR"js(     if((a>0)&&(a<10)) )js",
    uR"js(     { )js",
    uR"js(       Flag2 = true;)js",
    uR"js(       document.all[i].click(); )js",
    uR"js(       alert("{hadGoNext}"); break;)js",
    uR"js(     } )js",
    uR"js(   } )js",
    uR"js( } )js",
    uR"js(})js",
    uR"js( if(!Flag2) {alert("{NoneGoNext}");} )js",
    }, fields), false);
}

QString UserCodeScript(const QString &code)
{
    // The CR LF and ";" end the user's code first, so a trailing line comment or an unterminated
    // statement cannot absorb the appended alert.
    return code + u"\r\n; alert(\"{hadGoNext}\");"_s;
}

QString OwnWorldAlertScript(const QString &token)
{
    // The page's alert is saved once in self.garnerPageAlert, so running this again does not wrap
    // the wrapper. Afterwards every alert message in this world starts with the token.
    return u"if (!self.garnerPageAlert) { self.garnerPageAlert = alert;"
           u" alert = function (m) { self.garnerPageAlert($QToken$ + m); }; }"_s.replace(u"$QToken$"_s, QuoteJs(token));
}

QString TokenAlertBlock(const QString &token, const QString &code)
{
    // The let inside a block shadows alert only for code in that block, so its alerts carry the
    // token while window.alert itself is left as it is.
    return u"{ let alert = function (m) { window.alert($QToken$ + m); };\r\n"_s.replace(u"$QToken$"_s, QuoteJs(token))
        + code + u"\r\n}"_s;
}

bool IsScriptIdentifier(QStringView name)
{
    // Only ASCII letters, digits and underscores are accepted, with no leading digit: "Go_Next2"
    // passes, while "2go", "go-next" and the empty name fail.
    if (name.isEmpty() || (name.front() >= u'0' && name.front() <= u'9'))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!letter && !(u >= u'0' && u <= u'9') && u != u'_')
            return false;
    }
    return true;
}

QString ResultReplyScript(const QString &name, qsizetype position)
{
    // An unchecked name gives the empty script, so nothing but an identifier is spliced into the
    // assignment. For example, "GoNext" with position 3 gives "GoNext_Result=3".
    if (!IsScriptIdentifier(name))
        return QString();
    return name + u"_Result="_s + QString::number(position);
}

QString FrameReporterScript(const QString &token)
{
    // Does nothing in the top window. Each subframe gets a random id and logs the token followed
    // by JSON twice: "start" at once, and "end" on load with the doctype and full markup.
    return uR"js((function () {
  if (window === window.top)
    return;
  var token = $QToken$;
  var frame = Math.random().toString(36).slice(2) + Date.now().toString(36);
  function report(kind) {
    var message = { kind: kind, frame: frame, url: String(document.location.href) };
    if (kind === "end") {
      var doctype = document.doctype ? new XMLSerializer().serializeToString(document.doctype) : "";
      message.html = doctype + (document.documentElement ? document.documentElement.outerHTML : "");
    }
    console.log(token + JSON.stringify(message));
  }
  report("start");
  window.addEventListener("load", function () { report("end"); });
})();)js"_s.replace(u"$QToken$"_s, QuoteJs(token));
}

namespace {

// The one page-wide handle of pick mode, so that a new start or a stop finds the running one.
constexpr QStringView PickHandle = u"__garnerPick";

} // namespace

QString PickModeScript()
{
    // Any running pick mode is stopped first through the page-wide handle. Capture listeners
    // swallow all listed pointer events, so the page's own handlers never see the click, and only
    // a click picks. The offset is found from a temporary attribute. If the element's markup
    // begins at 120 in the page markup and the attribute sits 2 characters into the element's own
    // markup, then 122 − 2 = 120. Escape cancels with {PickCancel}. Both exits call stop before
    // alerting.
    return uR"js((function () {
  if (window.$Handle$) window.$Handle$.stop();
  var box = document.createElement("div");
  box.style.cssText = "position:fixed;pointer-events:none;z-index:2147483647;display:none;" +
    "border:2px solid #e4393c;background:rgba(228,57,60,0.12);box-sizing:border-box;";
  var events = ["click", "mousedown", "mouseup", "dblclick", "auxclick", "pointerdown", "pointerup"];
  function swallow(e) { e.preventDefault(); e.stopPropagation(); e.stopImmediatePropagation(); }
  // The box is fixed to the window, so it is placed again whenever the page or a part of
  // it scrolls under the element it marks.
  var current = null;
  function place() {
    if (!current) return;
    var r = current.getBoundingClientRect();
    box.style.left = r.left + "px"; box.style.top = r.top + "px";
    box.style.width = r.width + "px"; box.style.height = r.height + "px";
    box.style.display = "block";
  }
  function over(e) { current = e.target; place(); }
  // Where the element's start tag lies in the page's markup: marked for a moment with an
  // attribute of its own, found in the document's markup, and unmarked.
  function offsetOf(el) {
    var mark = "data-garner-pick-" + Math.random().toString(36).slice(2);
    el.setAttribute(mark, "");
    var page = document.documentElement.outerHTML;
    var own = el.outerHTML;
    el.removeAttribute(mark);
    return page.indexOf(" " + mark) - own.indexOf(" " + mark);
  }
  function stop() {
    document.removeEventListener("mouseover", over, true);
    document.removeEventListener("keydown", key, true);
    window.removeEventListener("scroll", place, true);
    window.removeEventListener("resize", place);
    events.forEach(function (name) { document.removeEventListener(name, pick, true); });
    if (box.parentNode) box.parentNode.removeChild(box);
    window.$Handle$ = null;
  }
  function pick(e) {
    swallow(e);
    if (e.type !== "click") return;
    var el = e.target;
    stop();
    alert("{PickElement}" + JSON.stringify({ offset: offsetOf(el), tag: el.tagName.toLowerCase() }));
  }
  function key(e) {
    if (e.key !== "Escape") return;
    swallow(e);
    stop();
    alert("{PickCancel}");
  }
  document.addEventListener("mouseover", over, true);
  document.addEventListener("keydown", key, true);
  window.addEventListener("scroll", place, true);
  window.addEventListener("resize", place);
  events.forEach(function (name) { document.addEventListener(name, pick, true); });
  document.documentElement.appendChild(box);
  window.$Handle$ = { stop: stop };
})();)js"_s.replace(u"$Handle$"_s, PickHandle.toString());
}

QString StopPickScript()
{
    // stop clears the handle, so a second stop, or a stop with no pick mode running, does nothing.
    return u"if (window.$Handle$) window.$Handle$.stop();"_s.replace(u"$Handle$"_s, PickHandle.toString());
}

// The text goes in as a quoted argument. The script returns false without a body and true when the
// visible text holds it. Otherwise it searches a copy of the body's markup with script, style and
// template elements removed, so the live page is never changed.
QString PageShowsScript(const QString &text)
{
    // Script and style elements are left out: a page that fills its list by a script holds
    // the list's markup in that script long before the list is shown.
    return uR"js((function (wanted) {
  var body = document.body;
  if (!body) return false;
  if ((body.innerText || '').indexOf(wanted) >= 0) return true;
  var copy = body.cloneNode(true);
  var hidden = copy.querySelectorAll('script, style, template');
  for (var i = 0; i < hidden.length; i++) hidden[i].parentNode.removeChild(hidden[i]);
  return copy.outerHTML.indexOf(wanted) >= 0;
})()js"_s
        + QuoteJs(text) + u")"_s;
}
