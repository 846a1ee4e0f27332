#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// Local content is what a page could steal. The engine gives a page of the "local" scheme
// the origin of the whole first folder (local://home/... covers all of /home) and, with
// local content allowed to load local addresses, any "file:" address as well; without that
// allowance no local page could load anything local, not even the links of a folder
// listing. So the engine allows, and this guard decides, per request:
//  - the user's own navigation of the main frame (typed, back or forward, reload) goes
//    anywhere;
//  - a "local:" page may load what lies in its own folder or below, and a folder listing
//    (whose links are all it has) may take the main frame to any local address;
//  - a page never loads a "file:" address, and any other local request is refused.

// Whether a request for target may go ahead. firstParty is the page the request is made
// for; when a page takes the main frame elsewhere, the engine names the page it leaves.
bool IsLocalRequestAllowed(const QUrl &target, const QUrl &firstParty, bool usersOwnNavigation,
                           bool mainFrameNavigation);

// The guard every page of Garner installs; requests the rule refuses are blocked.
class TLocalRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit TLocalRequestGuard(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
