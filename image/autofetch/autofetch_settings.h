// The unattended fetching's settings in the section "Image", beside the
// viewer's: AutoFetch (1 on, 0 off, the default) and Folder, where fetched
// images go (by default $XDG_DATA_HOME/TAVRIK-1/Nobrel/images). A hand-edited
// value that makes no sense (AutoFetch other than 0 or 1, a Folder that is
// not an absolute path) reads as its default.
#pragma once

#include <QString>

class CProfileStore;

struct CAutoFetchSettings {
    static constexpr const char* kSection = "Image";
    bool m_bAutoFetch = false;
    QString m_strFolder = DefaultFolder();

    static QString DefaultFolder();
    static CAutoFetchSettings Load(CProfileStore& store);
    // Folder is written only when it is not the default.
    void Save(CProfileStore& store) const;
    bool operator==(const CAutoFetchSettings&) const = default;
};

// Makes the folder if it is missing and checks that files can be made in it:
// empty when they can, else one sentence that says why not.
QString PrepareImageFolder(const QString& strFolder);
