#pragma once
// The program's settings store, in place of the registry. A key path such as
// "\Software\NARVO\DELKCommandTools" is one INI file under the user's settings
// folder (<root>/Software/NARVO/DELKCommandTools.ini); its values are the
// file's entries. Every path component is escaped, so a component built from
// user text (a device address, say) cannot leave its key or name another file.
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens a key; with canCreate a missing key is created. False when the key
    // does not exist (and may not be created) or cannot be used.
    bool OpenKey(const QString& keyPath, bool canCreate);
    bool OpenKeyReadOnly(const QString& keyPath) { return OpenKey(keyPath, false); }
    void CloseKey();

    bool ValueExists(const QString& name) const;
    QStringList GetValueNames() const;
    // Reads raise DelkError when the key is not open or the value is missing
    // or, for ReadInteger, not a number.
    QString ReadString(const QString& name) const;
    int ReadInteger(const QString& name) const;
    // Writes raise DelkError when the key is not open or cannot be written.
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);

    // The folder that holds the settings: $DELK_SETTINGS_DIR when set, else the
    // user's configuration folder + "/DELK". Tests point it at a temporary folder.
    static QString Root();
    static void SetRoot(const QString& dir);   // empty: back to the default
    // The file that holds a key.
    static QString KeyFile(const QString& keyPath);
    // One path component made safe as a file or folder name.
    static QString EscapeComponent(const QString& component);

private:
    void Sync();
    std::unique_ptr<QSettings> settings_;
    bool readOnly_ = false;
};
