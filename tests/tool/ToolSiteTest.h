#pragma once

#include "HttpTestServer.h"
#include "TempHome.h"
#include "ToolProcess.h"

#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

// garner-tool as a child process over a home of its own, with a rule category there and this
// process's test server to collect from.
class TToolSiteTest : public ::testing::Test
{
protected:
    // The category the rules go to, and the run pace (GARNER_RUN_INTERVAL_SCALE; empty: the
    // product's).
    void Begin(const QString &category, const QString &runScale);
    QString Put(const QJsonObject &rule);
    QString LogText() const;

    THttpTestServer Server;
    TTempHome Home;
    TToolProcess Tool{Home.Path()};
    QString Category;
};
