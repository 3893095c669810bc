// Gallery page of the community dialogs: the sign-in card before its code arrives, the
// update card with a change list and the account card signed out and signed in.
#include "Gallery.h"

#include "gui/DeviceAuthDialog.h"
#include "gui/ManageAccountDialog.h"
#include "gui/UpdateCheckDialog.h"
#include "services/community/JuceHttpTransport.h"
#include "services/community/KorvelAuthStore.h"
#include "services/community/KorvelCommunityClient.h"

GRS_GALLERY_PAGES(community_dialogs)
{
    pages.emplace_back("community-dialogs", 2);

    // Never started: no request goes out.
    Service::KorvelCommunityClient client(std::make_unique<Service::JuceHttpTransport>());
    Service::KorvelAuthStore store(nullptr);
    Gui::DeviceAuthDialog signIn(client, store, "Grisan Vazododavi");
    window.add(signIn, { 10, 10, signIn.getWidth(), signIn.getHeight() });
    pages.back().add("Sign-in, requesting a code", signIn);

    UpdateCheckDialog update;
    update.title = "Update Available";
    update.message = "A new version is available: v1.2\nYou have: v1.1.12";
    update.changes = { "Faster rendering of long curves", "Fixes for the spline tool" };
    update.recalculateSize();
    window.add(update, { 10, 10, update.getWidth(), update.getHeight() });
    pages.back().add("Update, with changes", update);

    ManageAccountDialog account;
    window.add(account, { 10, 10, account.getWidth(), account.getHeight() });
    pages.back().add("Account, signed out", account);
    account.showAccount(true, "ann");
    account.nameEditor.setText("Ann Korvel", false);
    pages.back().add("Account, signed in", account);
}
