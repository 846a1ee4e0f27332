#pragma once

#include "HttpTestServer.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// The small site the run tests collect from, served by this process on 127.0.0.1.
//   /listN.html   a list page per entry of pages: one record per code (<li class="rec">,
//                 the name in <b>, the code in <i>, a link to /d/CODE.html), and a link
//                 "下一页" to the next page on every page but the last
//   /d/CODE.html  a detail page: <p class="desc">About CODE</p>
//   /login.html   user and password boxes and a button that goes to /members.html?u=USER
//   /members.html one record, CODE M1
//   /stall.html   a page without the search box a search rule looks for
void ServeRunSite(THttpTestServer &server, const QList<QStringList> &pages);

// A rule over a list page: fields NAME and CODE (CODE filters duplicates when filterCode),
// paged by "下一页" when paged.
QJsonObject ListRule(const QString &name, const QString &address, bool paged, bool filterCode);
