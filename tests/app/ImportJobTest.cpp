// The import: folders and files into a real library, oldest first, duplicates, unreadable and
// damaged files and what is not a file skipped with a line each, albums by name, the exit
// status, and the program itself: with its library's index lost or damaged, and several at
// once with another writer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/ImportJob.h"
#include "platform/imageio/DamagedImages.h"
#include "platform/imageio/ImageIO.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHPhotoLibrary.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh root with input folders, a library path and a cache folder. run calls the
// import in-process with captured streams, program builds a shell line for the real executable,
// and digests, sources and dates read the results back.
class ImportJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array. Setting the
        // cache variable with overwrite 1 makes this process and its children use the scratch
        // cache.
        char pattern[] = "/tmp/tavorin-import-XXXXXX";
        root = mkdtemp(pattern);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        // SetUp only names the library path and does not create the library.
        library = (root / "Library").string();
        fs::create_directories(root / "in" / "nested");
    }
    void TearDown() override { fs::remove_all(root); }

    // A photo taken at the given hour of one day (EXIF date), in a shade of its own.
    std::string photo(const fs::path& path, int hour, platform::ImageFileType type = platform::ImageFileType::JPEG) {
        // Each byte is hour*10 plus its index mod 7, so photos of different hours have different
        // bytes and digests. At hour 9, for example, the bytes run from 90 to 96.
        auto bitmap = platform::ImageBitmap::make(16, 12);
        for (std::size_t i = 0; i < bitmap->pixels.size(); ++i)
            bitmap->pixels[i] = static_cast<std::uint8_t>(hour * 10 + i % 7);
        char date[32];
        // The EXIF date is fixed except for its hour, and the +00:00 offset makes it UTC, so
        // ordering by creation date is ordering by hour.
        std::snprintf(date, sizeof date, "2024:03:01 %02d:00:00", hour);
        platform::ImageProperties p{
            {"{Exif}", platform::ImageProperties{{"DateTimeOriginal", date}, {"OffsetTimeOriginal", "+00:00"}}}};
        EXPECT_TRUE(platform::WriteImageFile(*bitmap, type, p, path.string()));
        return path.string();
    }

    // The streams are cleared so the checks see only this run's lines. A parse that does not yield
    // Options fails the test and returns -1.
    int run(const std::vector<std::string>& args) {
        out.str(""), err.str("");
        auto command = ImportJob::Parse(args);
        auto* options = std::get_if<ImportJob::Options>(&command);
        EXPECT_TRUE(options);
        return options ? ImportJob::Run(*options, library, out, err) : -1;
    }

    // The program's import of the folder (into the album, when named) as a shell command, its
    // output in log<n>, err<n>, status<n>.
    std::string program(const std::string& folder, int n, const std::string& album = "") {
        // Each command gets its own numbered log, error and status files, so commands running
        // together never share one. The exit code is captured by echo $?, so the shell line itself
        // exits 0 even when the import fails.
        const std::string log = (root / ("log" + std::to_string(n))).string();
        return "TAVORIN_PHOTO_LIBRARY='" + library + "' '" + TAVORIN_EXECUTABLE + "' import " +
               (album.empty() ? "" : "--album '" + album + "' ") + "'" + folder + "' > '" + log + "' 2> '" +
               (root / ("err" + std::to_string(n))).string() + "'; echo $? > '" +
               (root / ("status" + std::to_string(n))).string() + "'";
    }
    // Reads a file under root whole; a missing file yields an empty string.
    std::string text(const std::string& name) {
        std::ifstream in(root / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Each row's original digest, after checking that every file has one row and the bytes
    // its source had.
    std::multiset<std::string> digests() {
        // The store is opened with neither authorization nor polling of other processes and is
        // read directly.
        auto l =
            PHPhotoLibrary::openAt(library, nullptr, {.requiresAuthorization = false, .pollsOtherProcesses = false});
        std::multiset<std::string> d;
        // The comma expression records the failure and then returns the empty set.
        if (!l) return ADD_FAILURE() << "the library does not open", d;
        // Each row's stored file is hashed again and must equal its recorded digest, so a row
        // whose bytes differ from what was recorded fails here.
        for (auto& r : l->store().assets(true)) {
            EXPECT_EQ(photos::FileSha256(l->store().absolutePath(r.originalPath)), r.originalSha256);
            d.insert(r.originalSha256);
        }
        std::size_t files = 0;
        // The number of regular files under originals must equal the number of rows, so a stray
        // file or two rows sharing one file shows up as a mismatch.
        for (auto& e : fs::recursive_directory_iterator(fs::path(library) / "originals")) files += e.is_regular_file();
        EXPECT_EQ(files, d.size());
        return d;
    }
    // Hashes only the folder's top-level regular files; files in subfolders are not included.
    std::multiset<std::string> sources(const fs::path& folder) {
        std::multiset<std::string> d;
        for (auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) d.insert(photos::FileSha256(e.path()));
        return d;
    }

    // Returns the creation dates in the order the fetch gives them, and the tests compare that
    // order directly.
    std::vector<double> dates() {
        auto l =
            PHPhotoLibrary::openAt(library, nullptr, {.requiresAuthorization = false, .pollsOtherProcesses = false});
        std::vector<double> d;
        auto assets = PHAsset::fetchAssetsWithOptions({}, l);
        for (auto& a : *assets) d.push_back(a->creationDate());
        return d;
    }

    fs::path root;
    std::string library;
    std::ostringstream out, err;
};

// The expected values are Unix seconds: 1709283600 − 1709276400 = 7200 s, the two hours between 07
// h and 09 h. Equality therefore checks both the set and the order across a nested PNG, an
// upper-case TIFF extension and a lone file.
TEST_F(ImportJobTest, FoldersAndFilesGoInOldestFirst) {
    photo(root / "in" / "c.jpg", 15);
    photo(root / "in" / "nested" / "a.png", 9, platform::ImageFileType::PNG);
    photo(root / "in" / "b.TIFF", 12, platform::ImageFileType::TIFF);
    std::ofstream(root / "in" / "notes.txt") << "not a photo";
    const std::string single = photo(root / "single.jpg", 7);
    // A folder and a single file are mixed here. notes.txt is neither counted nor treated as a
    // failure, since the status is 0.
    EXPECT_EQ(run({(root / "in").string(), single}), 0) << err.str();
    EXPECT_EQ(out.str(), "4 photos imported\n");
    const std::vector<double> expected = {1709276400, 1709283600, 1709294400, 1709305200};  // 07, 09, 12, 15 h
    EXPECT_EQ(dates(), expected);
}

// copy.jpg has the same bytes as one.jpg, so the two have one digest and one of them is a
// duplicate.
TEST_F(ImportJobTest, DuplicatesAndUnreadableFilesAreSkippedWithALineEach) {
    const std::string first = photo(root / "in" / "one.jpg", 8);
    fs::copy_file(first, root / "in" / "nested" / "copy.jpg");
    // The file begins with the JPEG start-of-image marker and then stops, so it looks like a JPEG
    // but cannot be decoded.
    std::ofstream(root / "in" / "broken.jpg") << "\xff\xd8 truncated";
    // The broken file and the missing path make the status the failure code, yet the one good
    // photo is still imported.
    EXPECT_EQ(run({(root / "in").string(), (root / "missing.jpg").string()}), ImportJob::kExitFailure);
    // Which of the two copies counts as the duplicate depends on the order of the walk, so only
    // the suffix is matched.
    EXPECT_NE(out.str().find(".jpg: already in the library"), std::string::npos) << out.str();  // one of the two
    EXPECT_NE(err.str().find("broken.jpg"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("missing.jpg: no such file or folder"), std::string::npos);
    EXPECT_EQ(dates().size(), 1u);
    // Again: all already there, none failed.
    fs::remove(root / "in" / "broken.jpg");
    EXPECT_EQ(run({(root / "in").string()}), 0);
    // Takes the last line: rfind starts before the final newline, finds the newline that ends the
    // previous line, and +1 steps past it. With a single line, npos + 1 wraps to 0 and the whole
    // text is used.
    EXPECT_EQ(out.str().substr(out.str().rfind('\n', out.str().size() - 2) + 1),
              "0 photos imported, 2 already in the library\n");
}

// A damaged photo is not imported: its line says why. A FIFO is never opened (its open would
// wait for a writer for ever): found in a folder it is skipped as a failure, named on the
// command line it is refused.
TEST_F(ImportJobTest, DamagedPhotosAndWhatIsNotAFileAreSkippedWithTheirReason) {
    photo(root / "in" / "good.jpg", 8);
    // Only the failing cases of the shared image table are written, each under its own index and
    // extension.
    std::vector<imageio_test::ImageCase> damaged;
    for (const imageio_test::ImageCase& c : imageio_test::imageCases())
        if (!c.sound()) damaged.push_back(c);
    for (std::size_t i = 0; i < damaged.size(); ++i)
        std::ofstream(root / "in" / ("damaged" + std::to_string(i) + damaged[i].extension), std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged[i].data.data()),
                   static_cast<std::streamsize>(damaged[i].data.size()));
    // The FIFO has a photo extension, so skipping it has to come from its file type, not its name.
    ASSERT_EQ(::mkfifo((root / "in" / "pipe.jpg").c_str(), 0600), 0);
    EXPECT_EQ(run({(root / "in").string()}), ImportJob::kExitFailure);
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const std::string name = "damaged" + std::to_string(i) + damaged[i].extension;
        // Each damaged file needs its own skipped line with its full path, and that line, cut at
        // its newline, must hold the case's expected reason.
        const std::size_t line = err.str().find("skipped " + (root / "in" / name).string() + ": ");
        ASSERT_NE(line, std::string::npos) << damaged[i].name << ": " << err.str();
        EXPECT_NE(err.str().substr(line, err.str().find('\n', line) - line).find(damaged[i].says), std::string::npos)
            << damaged[i].name << ": " << err.str();
    }
    EXPECT_NE(err.str().find("pipe.jpg: it is a FIFO, not a photo"), std::string::npos) << err.str();
    // The failures are every damaged file plus the FIFO, hence size + 1.
    EXPECT_EQ(out.str(), "1 photo imported, " + std::to_string(damaged.size() + 1) + " failed\n");
    EXPECT_EQ(dates().size(), 1u);

    ASSERT_EQ(::mkfifo((root / "named.jpg").c_str(), 0600), 0);
    // A FIFO or device named directly gives the usage exit code, not the failure code used for
    // such files found in a folder.
    EXPECT_EQ(run({(root / "named.jpg").string(), "/dev/null", photo(root / "other.jpg", 9)}), ImportJob::kExitUsage);
    EXPECT_NE(err.str().find("named.jpg: it is a FIFO, not a photo"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("/dev/null: it is a device, not a photo"), std::string::npos) << err.str();
    EXPECT_EQ(dates().size(), 2u);  // the good photo beside them still goes in
}

TEST_F(ImportJobTest, AnAlbumIsFoundByNameOrMade) {
    // The first run makes the album Trip and the second, written as --album=Trip, finds it, so
    // there is one album holding three photos.
    EXPECT_EQ(run({"--album", "Trip", photo(root / "a.jpg", 1), photo(root / "b.jpg", 2)}), 0);
    EXPECT_EQ(run({"--album=Trip", photo(root / "c.jpg", 3)}), 0);
    auto l = PHPhotoLibrary::openAt(library, nullptr, {.requiresAuthorization = false, .pollsOtherProcesses = false});
    auto albums = PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionTypeAlbum,
                                                                   PHAssetCollectionSubtypeAny, {}, l);
    ASSERT_EQ(albums->count(), 1u);
    EXPECT_EQ(albums->firstObject()->localizedTitle(), "Trip");
    EXPECT_EQ(PHAsset::fetchAssetsInAssetCollection(*albums->firstObject())->count(), 3u);
}

// Each bad command line must parse to a UsageError whose message holds the expected words. "--"
// ends the options, so a following name that starts with a dash is taken as a path.
TEST_F(ImportJobTest, TheCommandLineIsChecked) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "nothing to import"}, {{"--album"}, "--album needs a name"}, {{"--bogus", "x"}, "unknown option"}};
    for (auto& c : cases) {
        auto command = ImportJob::Parse(c.args);
        auto* usage = std::get_if<ImportJob::UsageError>(&command);
        ASSERT_TRUE(usage);
        EXPECT_NE(usage->message.find(c.error), std::string::npos) << usage->message;
    }
    EXPECT_TRUE(std::holds_alternative<ImportJob::Help>(ImportJob::Parse({"--help"})));
    auto dashed = ImportJob::Parse({"--", "--odd-name.jpg"});
    EXPECT_EQ(std::get<ImportJob::Options>(dashed).paths, std::vector<std::string>{"--odd-name.jpg"});
}

TEST_F(ImportJobTest, TheProgramFillsTheLibraryItIsGiven) {
    photo(root / "in" / "a.jpg", 5);
    photo(root / "in" / "b.jpg", 6);
    // Standard output and standard error share the log, so its exact content also shows that
    // nothing was written to standard error.
    const std::string command = "TAVORIN_PHOTO_LIBRARY='" + library + "' '" + TAVORIN_EXECUTABLE + "' import '" +
                                (root / "in").string() + "' > '" + (root / "log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream log(root / "log");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>()),
              "2 photos imported\n");
    EXPECT_EQ(dates().size(), 2u);
}

TEST_F(ImportJobTest, TheProgramRebuildsALostOrDamagedIndexFromThePhotosAndSaysSoOnce) {
    for (int hour = 0; hour < 5; ++hour) photo(root / "in" / ("p" + std::to_string(hour) + ".jpg"), hour);
    struct Damage {
        const char* name;
        std::function<void(const std::string& index)> apply;
        const char* said;
    } damages[] = {
        {"missing", [](const std::string& index) { fs::remove(index); }, "index was missing"},
        {"empty", [](const std::string& index) { fs::resize_file(index, 0); }, "index was empty"},
        {"garbage", [](const std::string& index) { std::ofstream(index, std::ios::trunc) << std::string(5000, '?'); },
         "could not be read"},
    };
    // Each damage starts from a fresh library of five photos and changes only its index file,
    // leaving the originals in place.
    for (auto& d : damages) {
        SCOPED_TRACE(d.name);
        fs::remove_all(library);
        // std::system returns 0 from the echo at the end of the shell line; the import's own
        // status is read from status0.
        ASSERT_EQ(std::system(program((root / "in").string(), 0).c_str()), 0);
        ASSERT_EQ(text("status0"), "0\n") << text("err0");
        d.apply(library + "/library.sqlite");
        ASSERT_EQ(std::system(program((root / "in").string(), 1).c_str()), 0);
        EXPECT_EQ(text("status1"), "0\n");
        const std::string log = text("log1"), said = text("err1");
        // All five photos are reported as already there, so the index was rebuilt from the
        // originals and nothing was imported a second time.
        EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), "0 photos imported, 5 already in the library\n");
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(d.said), std::string::npos) << said;
        EXPECT_EQ(digests(), sources(root / "in"));
        // Said once: the next run finds the library in order.
        ASSERT_EQ(std::system(program((root / "in").string(), 2).c_str()), 0);
        // The third run writes nothing to standard error, so the notice does not come back once
        // the index is rebuilt.
        EXPECT_EQ(text("err2"), "");
        EXPECT_EQ(digests(), sources(root / "in"));
    }
}

TEST_F(ImportJobTest, ImportsOfOneFolderAtOnceWithAnotherWriterAddEachPhotoOnce) {
    for (int hour = 0; hour < 24; ++hour) photo(root / "in" / ("p" + std::to_string(hour) + ".jpg"), hour);
    fs::create_directories(root / "captures");
    for (int processes : {2, 3}) {
        SCOPED_TRACE(std::to_string(processes) + " imports");
        fs::remove_all(library);
        std::string command = "(";
        // Each import runs in the background and "wait" holds the shell until all of them finish.
        for (int n = 0; n < processes; ++n) command += "(" + program((root / "in").string(), n) + ") & ";
        command += "wait)";
        // Meanwhile another writer, as the application's shutter, adds photos of its own.
        std::multiset<std::string> captured;
        // Running the shell line on a thread lets this process add its captures while the imports
        // are running.
        std::thread imports([&] { std::system(command.c_str()); });
        {
            auto l = PHPhotoLibrary::openAt(library, nullptr,
                                            {.requiresAuthorization = false, .pollsOtherProcesses = false});
            ASSERT_TRUE(l);
            for (int i = 0; i < 6; ++i) {
                const std::string path = (root / "captures" / ("c" + std::to_string(i) + ".png")).string();
                // Heights that change with the process count and bytes of i*31 + k%5 give each
                // capture different bytes from the others and from earlier rounds.
                auto bitmap = platform::ImageBitmap::make(20, 10 + processes);
                for (std::size_t k = 0; k < bitmap->pixels.size(); ++k)
                    bitmap->pixels[k] = static_cast<std::uint8_t>(i * 31 + k % 5);
                ASSERT_TRUE(platform::WriteImageFile(*bitmap, platform::ImageFileType::PNG, {}, path));
                NSErrorPtr error;
                EXPECT_TRUE(l->performChangesAndWait(
                    [&] { PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(path); }, &error))
                    << photos::ErrorLine(*error);
                captured.insert(photos::FileSha256(path));
            }
        }
        imports.join();
        int imported = 0;
        for (int n = 0; n < processes; ++n) {
            const std::string n_ = std::to_string(n);
            EXPECT_EQ(text("status" + n_), "0\n") << text("err" + n_);
            std::smatch m;
            const std::string log = text("log" + n_);
            ASSERT_TRUE(std::regex_search(log, m, std::regex("(\\d+) photos? imported"))) << log;
            // The counts from each log's imported line are summed. A total of 24 means each photo
            // was imported by exactly one process and reported as already there by the others.
            imported += std::stoi(m[1]);
        }
        EXPECT_EQ(imported, 24);
        auto expected = sources(root / "in");
        expected.insert(captured.begin(), captured.end());
        // The library must hold the 24 sources and the 6 captures, each once and with matching
        // bytes.
        EXPECT_EQ(digests(), expected);
    }
}

// Two imports into one new album at once make that album once, holding the photos of both.
TEST_F(ImportJobTest, ImportsIntoOneNewAlbumAtOnceMakeOneAlbumHoldingEveryPhoto) {
    // Two folders of six photos, at hours 0–5 and 6–11, so no photo duplicates another.
    for (int n = 0; n < 2; ++n) {
        fs::create_directories(root / ("in" + std::to_string(n)));
        for (int hour = 0; hour < 6; ++hour)
            photo(root / ("in" + std::to_string(n)) / ("p" + std::to_string(hour) + ".jpg"), hour + 6 * n);
    }
    // Four trials, each on a fresh library, because two imports racing to make the album may not
    // collide on every run.
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        fs::remove_all(library);
        const std::string command = "((" + program((root / "in0").string(), 0, "Same") + ") & (" +
                                    program((root / "in1").string(), 1, "Same") + ") & wait)";
        ASSERT_EQ(std::system(command.c_str()), 0);
        for (const char* n : {"0", "1"})
            EXPECT_EQ(text(std::string("status") + n), "0\n") << text(std::string("err") + n);
        auto l =
            PHPhotoLibrary::openAt(library, nullptr, {.requiresAuthorization = false, .pollsOtherProcesses = false});
        ASSERT_TRUE(l);
        auto albums = PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionTypeAlbum,
                                                                       PHAssetCollectionSubtypeAny, {}, l);
        ASSERT_EQ(albums->count(), 1u);
        EXPECT_EQ(albums->firstObject()->localizedTitle(), "Same");
        // All six photos from each import end up in the one album: 12 in all.
        EXPECT_EQ(PHAsset::fetchAssetsInAssetCollection(*albums->firstObject())->count(), 12u);
    }
}

}  // namespace
