/*
 * Imports photo files into the photo library from the command line. Main turns the arguments into
 * help, a usage error or options, and Run does the work: collect gathers the files, folders
 * searched through and sorted by name, then the library is opened and checked. The files are
 * ordered by the date each photo gives, else its file's time, and each is added in a change of its
 * own. A file is skipped when its SHA-256 was imported earlier in the run or is already in the
 * library. Failures and refusals are counted as it goes and decide the exit status.
 */
#include "app/ImportJob.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>

#include "platform/foundation/NSRunLoop.h"
#include "platform/imageio/ImageIO.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollectionChangeRequest.h"
#include "platform/photos/PHPhotoLibrary.h"

namespace ImportJob {

namespace fs = std::filesystem;

namespace {

// The extension is compared in lower case, so "IMG.JPG" matches, while ".heic" and names with no
// extension do not. The cast to unsigned char keeps tolower defined for bytes above 127.
bool isPhotoName(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".tif" || ext == ".tiff";
}

// A file to import and the time it sorts by, in seconds.
struct Candidate {
    std::string path;
    double date = 0;
};

// The files the paths name: files as given, folders searched for photos by their names.
// Paths that name nothing are reported and counted as failures. Anything else that is not a
// regular file (a FIFO, device or socket: never opened, as a FIFO would keep the import
// waiting) is reported too: counted as refused when given, as a failure when a folder holds
// it under a photo's name.
std::vector<std::string> collect(const std::vector<std::string>& paths, std::ostream& err, int* failures,
                                 int* refused) {
    const auto notAPhoto = [&err](const std::string& path, mode_t mode) {
        err << "skipped " << path << ": it is " << platform::NonRegularFileKind(mode) << ", not a photo\n";
    };
    std::vector<std::string> files;
    for (const auto& p : paths) {
        struct stat st {};
        // stat follows symbolic links, so a link to a photo is imported and a link to a folder is
        // searched.
        if (::stat(p.c_str(), &st) != 0) {
            err << "skipped " << p << ": no such file or folder\n";
            ++*failures;
        } else if (S_ISREG(st.st_mode)) {
            files.push_back(p);
        } else if (!S_ISDIR(st.st_mode)) {
            notAPhoto(p, st.st_mode);
            ++*refused;
        } else {
            std::vector<std::string> found;
            std::error_code ec;
            // Unreadable subfolders are passed over. Any other error stops this folder's walk and
            // keeps what was found so far, since increment(ec) reports errors instead of throwing.
            for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                const std::string entry = it->path().string();
                // Only entries with a photo's name are stat'ed. A folder named like a photo, or an
                // entry stat cannot read, is passed over without a message.
                if (!isPhotoName(it->path()) || ::stat(entry.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
                if (S_ISREG(st.st_mode)) {
                    found.push_back(entry);
                } else {
                    notAPhoto(entry, st.st_mode);
                    ++*failures;
                }
            }
            // Each folder's photos are sorted by path, so the order does not depend on the order
            // of the directory listing; files named directly keep argument order.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        }
    }
    return files;
}

}  // namespace

void PrintUsage(std::ostream& out) {
    out << "usage: tavorin import [--album NAME] PATH...\n"
           "Adds photos (JPEG, PNG, TIFF; files, or folders searched through) to the photo library,\n"
           "oldest first. Photos already in the library and unreadable files are skipped.\n"
           "The library is $TAVORIN_PHOTO_LIBRARY, else $XDG_DATA_HOME/tavorin/PhotoLibrary.\n";
}

// "--" ends the options, so later arguments are paths even when they start with "-". --help
// returns at once wherever it stands before "--".
Command Parse(const std::vector<std::string>& arguments) {
    Options options;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (!onlyPaths && (a == "--help" || a == "-h")) return Help{};
        if (!onlyPaths && a == "--") {
            onlyPaths = true;
        } else if (!onlyPaths && a == "--album") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) return UsageError{"--album needs a name"};
            options.album = arguments[++i];
        } else if (!onlyPaths && a.rfind("--album=", 0) == 0) {
            // Eight characters is the length of "--album=", so this keeps what follows it.
            options.album = a.substr(8);
            if (options.album.empty()) return UsageError{"--album needs a name"};
        } else if (!onlyPaths && a.size() > 1 && a[0] == '-') {
            return UsageError{"unknown option " + a};
        } else {
            options.paths.push_back(a);
        }
    }
    if (options.paths.empty()) return UsageError{"nothing to import: give photos or folders"};
    return options;
}

int Run(const Options& options, const std::string& libraryFolder, std::ostream& out, std::ostream& err) {
    // What the library does for the import is the import's, and named so, should the import
    // end while the library still writes.
    const NSRunLoopWork::Doing import(std::make_shared<NSRunLoopWork>("the import"));
    int failures = 0, refused = 0;
    // Files are collected before the library opens, so paths are reported even when the library
    // then fails.
    const std::vector<std::string> files = collect(options.paths, err, &failures, &refused);

    NSErrorPtr error;
    auto library =
        PHPhotoLibrary::openAt(libraryFolder, &error, {.requiresAuthorization = false, .pollsOtherProcesses = false});
    if (!library) {
        err << "tavorin import: " << photos::ErrorLine(*error) << "\n";
        return kExitFailure;
    }
    for (auto& notice : library->store().sweepReport().notices()) err << "tavorin import: " << notice << "\n";
    // flush returns the stream; only if it is still good are the notices marked delivered.
    if (err.flush()) library->store().noticesDelivered();
    // An unwritable library is refused before any file is read, so nothing is half imported.
    if (NSErrorPtr unwritable = library->store().unwritable()) {
        err << "tavorin import: " << photos::ErrorLine(*unwritable) << "; nothing was imported\n";
        return kExitFailure;
    }

    // Oldest first, by the date the photo says it was taken (else its file's time).
    std::vector<Candidate> candidates;
    for (auto& f : files) {
        struct stat st {};
        // A file stat cannot read starts at date 0, which sorts first, unless the photo gives its
        // own date.
        double date = ::stat(f.c_str(), &st) == 0 ? static_cast<double>(st.st_mtim.tv_sec) : 0;
        if (auto taken = photos::ImageCreationDate(f)) date = *taken;
        candidates.push_back({f, date});
    }
    // The sort is stable, so photos with equal dates keep the order collect gave them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.date < b.date; });

    int imported = 0, duplicates = 0;
    // Hashes of photos imported in this run. Only successes are added, so a failed file does not
    // make its copy count as a duplicate.
    std::set<std::string> seen;
    for (auto& c : candidates) {
        // An empty hash means the file could not be read.
        const std::string sha = photos::FileSha256(c.path);
        if (sha.empty()) {
            err << "skipped " << c.path << ": the file could not be read\n";
            ++failures;
            continue;
        }
        if (seen.count(sha) || library->store().containsOriginal(sha)) {
            out << "skipped " << c.path << ": already in the library\n";
            ++duplicates;
            continue;
        }
        const bool ok = library->performChangesAndWait(
            [&] {
                auto photo = PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(c.path);
                // With this set, a copy that appeared after the check above is refused and comes
                // back as kPhotosErrorDuplicate.
                photo->setOnlyIfNew(true);
                if (options.album.empty()) return;
                // The album is found by its name, or made, in the change that adds the photo:
                // another import into the same new album at once must not make a second one.
                auto album = PHAssetCollectionChangeRequest::creationRequestForAssetCollectionWithTitle(options.album);
                album->setAddsToAlbumOfSameTitle(true);
                album->addAssets({photo->placeholderForCreatedAsset()->localIdentifier()});
            },
            &error);
        // `error` is read only when the change failed.
        if (!ok && error->code() == photos::kPhotosErrorDuplicate) {
            // Another writer added the same photo meanwhile.
            out << "skipped " << c.path << ": already in the library\n";
            ++duplicates;
            continue;
        }
        if (!ok) {
            err << "skipped " << c.path << ": " << photos::ErrorLine(*error) << "\n";
            ++failures;
            continue;
        }
        seen.insert(sha);
        ++imported;
    }
    out << imported << (imported == 1 ? " photo" : " photos") << " imported";
    if (duplicates) out << ", " << duplicates << " already in the library";
    // Refusals and failures are reported together as one count.
    if (failures + refused) out << ", " << failures + refused << " failed";
    out << "\n";
    // Refusal outranks failure: one FIFO named and one unreadable file give kExitUsage.
    return refused ? kExitUsage : failures ? kExitFailure : 0;
}

// Help goes to `out` with status 0. A usage error goes to `err`, followed by the usage text, with
// kExitUsage. Anything else runs against the default library path.
int Main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const Command command = Parse(arguments);
    if (std::holds_alternative<Help>(command)) {
        PrintUsage(out);
        return 0;
    }
    if (auto* usage = std::get_if<UsageError>(&command)) {
        err << "tavorin import: " << usage->message << "\n";
        PrintUsage(err);
        return kExitUsage;
    }
    return Run(std::get<Options>(command), PHPhotoLibrary::defaultLibraryPath(), out, err);
}

}  // namespace ImportJob
