/*
 * Supplies the fixed head of the listing page for local folders: its styles, the two page
 * functions and an empty table, which the calls appended after it fill row by row.
 */
#include "ceffilescheme.h"

// The listing page of "local" folders. The handler appends one start(...) line and one
// addRow(...) line per entry. Names go into the page as text nodes and encoded links only,
// never as markup, so a file name cannot add markup or script to the page.
QByteArray ListingPageTemplate()
{
    // start swaps LOCATION in the heading through a replacement function, so "$" sequences in a
    // folder path are inserted literally rather than read as replacement patterns. The title then
    // copies the finished heading. addRow skips "." and turns ".." into the visible parent link.
    // For any other entry it builds a row whose link text is the name, plus "/" for a folder. The
    // href is the url passed through encodeURIComponent, which also escapes "/", so each link
    // stays a single relative step. A folder's size cell is left blank.
    static const char Page[] = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="color-scheme" content="light dark">
<title></title>
<style>
  body { font-family: sans-serif; font-size: 14px; margin: 16px 24px; }
  h1 { border-bottom: 1px solid #c0c0c0; font-size: 18px; padding-bottom: 8px; word-break: break-all; }
  table { border-collapse: collapse; }
  th { text-align: left; padding: 2px 28px 2px 0; white-space: nowrap; cursor: pointer; }
  td { padding: 2px 28px 2px 0; white-space: nowrap; }
  td.detail { color: #707070; }
  td.size { text-align: right; }
  a.dir::before { content: "\1F4C1\00A0"; }
  a.file::before { content: "\1F4C4\00A0"; }
  a.up::before { content: "\2B11\00A0"; }
  #parentDirLinkBox { display: none; margin-bottom: 12px; }
</style>
<script>
function start(location) {
  var heading = document.getElementById("heading");
  heading.textContent = heading.textContent.replace("LOCATION", function () { return location; });
  document.title = heading.textContent;
}

function addRow(name, url, isdir, size, date_modified) {
  if (name == ".")
    return;
  if (name == "..") {
    var box = document.getElementById("parentDirLinkBox");
    box.style.display = "block";
    document.getElementById("parentDirLink").href = "../";
    return;
  }
  var link = document.createElement("a");
  link.className = isdir ? "dir" : "file";
  link.textContent = name + (isdir ? "/" : "");
  link.href = encodeURIComponent(url) + (isdir ? "/" : "");

  var row = document.createElement("tr");
  var nameCell = document.createElement("td");
  nameCell.appendChild(link);
  row.appendChild(nameCell);
  var sizeCell = document.createElement("td");
  sizeCell.className = "detail size";
  sizeCell.textContent = isdir ? "" : size;
  row.appendChild(sizeCell);
  var dateCell = document.createElement("td");
  dateCell.className = "detail";
  dateCell.textContent = date_modified;
  row.appendChild(dateCell);
  document.getElementById("tbody").appendChild(row);
}
</script>
</head>
<body>
<h1 id="heading">Index of LOCATION</h1>
<div id="parentDirLinkBox"><a id="parentDirLink" class="up" href="../">[Parent directory]</a></div>
<table>
<thead><tr><th>Name</th><th>Size</th><th>Last Modified</th></tr></thead>
<tbody id="tbody"></tbody>
</table>
)html";
    // QByteArray(const char *) stops at the terminating NUL, so the result is exactly the template
    // text. The markup ends after the table, leaving the body open for the appended lines.
    return QByteArray(Page);
}
