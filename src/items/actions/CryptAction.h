#pragma once

#include "engine/ActionThread.h"
#include "platform/FileOperations.h"
#include "platform/ReplacementBatch.h"

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace qv {

// Encrypted files: the plain file's bytes in blocks of CryptBlockSize, each
// enciphered by the nibble cipher from a freshly keyed state, so the file
// keeps its length and has no header.
constexpr size_t CryptBlockSize = 1024;
// The name's suffix that encryption adds and decryption removes.
constexpr char CryptExtension[] = ".qvx";

// Enciphers (or deciphers) one block in place with the password's key.
void CipherFileBlock(char *block, size_t size, std::string_view password, bool encipher);

// The encrypt and decrypt actions' own values, as stored with the item.
struct TCryptSettings {
    std::string Password; // constants not yet expanded
    // Encryption adds CryptExtension, decryption removes it.
    bool AutoExtension = true;

    static TCryptSettings FromValues(const TStringList &values);
};

// Action types 12 (encrypt) and 13 (decrypt): rewrites each file that passes
// the filter with the cipher and, with AutoExtension, renames it. The new
// content is written beside the file and put in place whole under the new
// name before the old name goes, so an interrupted run leaves the old file,
// the new one or both, never a mix and never content transformed twice.
class TCryptActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    TCryptSettings Settings; // Password with its constants expanded

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    unsigned ProcessFields() const override { return ListNames; }

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TCryptSettings &settings);

    void WaitForWorkOn(const std::string &path) override;
    void Dismiss(const std::string &path) override;
    void FilesDone() override;
    void Execute() override;

private:
    bool encrypting() const;
    // The file's name once done; empty when there would be no name left.
    std::string newNameOf(const std::string &name) const;
    // The file's new content under target, complete, still to be put in
    // place; large tells whether it went through in pieces. Throws FileError.
    std::unique_ptr<FileReplacement> newContent(const std::string &path, const std::string &target, bool &large);
    // Enciphers or deciphers bytes in place, block by block.
    void cipher(std::string &bytes) const;
    // Streams a large file through the cipher into content, its pieces
    // ciphered on the usable cores.
    void cipherPieces(const InPlaceRewrite &file, FileReplacement &content);
    // buffer := the piece of the file at offset at, ciphered; fewer bytes
    // than a piece only at the end. A whole piece must have them all
    // (RewrittenChangedError). Throws FileError.
    void cipherPiece(const InPlaceRewrite &file, std::string &buffer, std::int64_t at, bool whole) const;
    // The success of one file: its record or the job's list, and its line.
    void tellDone(TFileRecord *record, const std::string &folder, const std::string &name,
                  const std::string &subfolder, const std::string &newName);
    // A job's list after a rename: the old name's record and that of a file
    // the new name replaced go, the new name's record comes.
    void keepListInStep(const std::string &folder, const std::string &name, const std::string &subfolder,
                        const std::string &newName);

    // A job's small files, put in place together with one flush to disk, and
    // the old and new names of those waiting, or put in place and waiting to
    // be told.
    ReplacementBatch replacements_;
    std::multiset<std::string> waitingNames_;
};

} // namespace qv
