#include "common/AccountDraft.h"

namespace {

// A text held only here is overwritten in place; a shared one has its other holders to clear it.
void wipeText(QString& text)
{
    if (text.isDetached())
        text.fill(QChar(0));
    text.clear();
}

} // namespace

void AccountFormValues::wipe()
{
    for (QString* text :
        {&category, &name, &number, &userId, &password, &effective, &expiry, &lastUpdated, &url, &notes})
        wipeText(*text);
}

void AccountDraft::wipe()
{
    wipeText(owner);
    wipeText(editCategory);
    wipeText(editAccount);
    adding = true;
    typed.wipe();
    saved.wipe();
}
