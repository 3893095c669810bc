// Gallery page of the dialog cards: the artist-name dialog with either set of buttons and
// a typed name, and the delete confirmation with a short and a long preset name.
#include "Gallery.h"

#include "gui/ArtistNameDialog.h"
#include "gui/DeleteConfirmDialog.h"

GRS_GALLERY_PAGES(dialogs)
{
    pages.emplace_back("dialogs", 2);

    ArtistNameDialog artist;
    window.add(artist, { 10, 10, ArtistNameDialog::kWidth, ArtistNameDialog::kHeight });
    pages.back().add("Artist name, Save and Cancel", artist);
    artist.dontAskAgainButton->setVisible(true);
    artist.skipButton->setVisible(true);
    artist.cancelButton->setVisible(false);
    artist.resized();
    pages.back().add("Artist name before a first save", artist);
    artist.nameEditor.setText("Mira Sol");
    pages.back().add("Artist name, typed", artist);

    DeleteConfirmDialog del;
    window.add(del, { 10, 200, DeleteConfirmDialog::kWidth, DeleteConfirmDialog::kHeight });
    del.setMessage("Are you sure you want to delete \"Warm Tape\"?");
    pages.back().add("Delete, short name", del);
    del.setMessage("Are you sure you want to delete \"An Extremely Long Preset Name That Keeps Going Past The Edge\"?");
    pages.back().add("Delete, long name wraps", del);
}
