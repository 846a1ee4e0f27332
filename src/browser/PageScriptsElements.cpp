#include "PageScripts.h"

using namespace Qt::StringLiterals;

QString ElementReaderScript(const QString &query)
{
    // A match inside the record before it belongs to that record (a nested list of the same
    // markup), so only the last record's elements are looked into: matches come in document
    // order. Attributes made absolute resolve against their own frame's base address (a link's or
    // an image's own resolved address where the element has one, which costs far less). A text
    // keeps block elements apart (a term and its definition inside a value do not run into
    // one word) and leaves out what a reader never sees (scripts, styles).
    return uR"js((function (q) {
  function tried(sel) { document.createDocumentFragment().querySelector(sel); }
  try { tried(q.records); } catch (e) { return JSON.stringify({error: String(e.message || e), field: -1}); }
  for (var i = 0; i < q.fields.length; i++) {
    if (!q.fields[i].sel) continue;
    try { tried(q.fields[i].sel); } catch (e) { return JSON.stringify({error: String(e.message || e), field: i}); }
  }
  var out = [], frames = 0;
  // The editor's preview outlines what a field takes; the outlines of its last reading go first.
  // The list lives in Garner's own world, out of the page's reach.
  var marks = window.__garnerMarks || [];
  marks.forEach(function (m) { m[0].style.outline = m[1]; });
  marks = window.__garnerMarks = [];
  function pick(els, f) {
    if (!f.sel) return els[0];
    for (var k = 0; k < els.length; k++) {
      if (els[k].matches(f.sel)) return els[k];
      var inner = els[k].querySelector(f.sel);
      if (inner) return inner;
    }
    return null;
  }
  function value(els, f) {
    var el = pick(els, f);
    if (!el) return '';
    if (f.mark) { marks.push([el, el.style.outline]); el.style.outline = '2px solid #e0301e'; }
    if (f.take === 'html') return el.innerHTML;
    if (f.take === 'attr') {
      var v = el.getAttribute(f.attr);
      if (v === null) return '';
      if (f.abs && v !== '') {
        var name = f.attr.toLowerCase();
        var own = name === 'href' || name === 'src' ? el[name] : null;
        if (typeof own === 'string' && own) v = own;
        else { try { v = new URL(v, el.ownerDocument.baseURI).href; } catch (e) {} }
      }
      return v;
    }
    return textOf(el).replace(/\s+/g, ' ').trim();
  }
  var blocks = /^(address|article|aside|blockquote|br|caption|dd|div|dl|dt|fieldset|figcaption|figure|footer|form|h[1-6]|header|hr|li|main|nav|ol|p|pre|section|table|tbody|td|tfoot|th|thead|tr|ul)$/i;
  var unseen = /^(script|style|template|noscript)$/i;
  function textOf(el) {
    if (!el.firstElementChild) return el.textContent || '';
    var parts = [];
    (function walk(node) {
      for (var c = node.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) { parts.push(c.data); continue; }
        if (c.nodeType !== 1 || unseen.test(c.nodeName)) continue;
        var apart = blocks.test(c.nodeName);
        if (apart) parts.push(' ');
        walk(c);
        if (apart) parts.push(' ');
      }
    })(el);
    return parts.join('');
  }
  function inside(els, m) {
    for (var i = 0; i < els.length; i++) if (els[i].contains(m)) return true;
    return false;
  }
  function read(doc) {
    frames++;
    var matches = doc.querySelectorAll(q.records);
    var isMatch = q.span ? new Set(matches) : null;
    var last = null;
    for (var n = 0; n < matches.length; n++) {
      var m = matches[n];
      if (last && inside(last, m)) continue;
      var els = [m];
      if (q.span)
        for (var s = m.nextElementSibling; s && !isMatch.has(s); s = s.nextElementSibling) els.push(s);
      last = els;
      var rec = [q.markup ? els.map(function (e) { return e.outerHTML; }).join('\n') : ''];
      for (var j = 0; j < q.fields.length; j++) rec.push(value(els, q.fields[j]));
      out.push(rec);
    }
    var inner = doc.querySelectorAll('iframe, frame');
    for (var k = 0; k < inner.length; k++) {
      var d = null;
      try { d = inner[k].contentDocument; } catch (e) {}
      if (d && d.documentElement) read(d);
    }
  }
  read(document);
  return JSON.stringify({records: out, frames: frames});
})(JSON.parse()js"_s
        + QuoteJs(query) + u"))"_s;
}
