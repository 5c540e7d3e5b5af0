// The words and shapes of the synthetic home folder: what folders are called,
// what files they hold and how long those files are.  Data only; home_tree.cc
// reads it.  No folder name of a walked area may be one the scan measures or
// skips by name (build, dist, target, venv, node_modules, .git, __pycache__,
// ...): the "walk" profile depends on it, and make_home_tree checks it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vardlune_lite {

// The 64-bit type carries over to products such as 64 * kGiB, which would not fit in 32 bits.
inline constexpr std::uint64_t kKiB = 1024;
inline constexpr std::uint64_t kMiB = 1024 * kKiB;
inline constexpr std::uint64_t kGiB = 1024 * kMiB;

using Words = std::span<const std::string_view>;

// One kind of file.  Its name is a stem and an extension, or, when numbered,
// a stem followed by a running number ("IMG_4821.JPG"); its logical length is
// log-uniform in [min_size, max_size], or 0 in empty_per_mille cases of 1000.
// A folder style picks among its kinds in proportion to `weight`.
struct FileKind {
  // A view of an array that must outlive the kind; the tables here all point at constants with
  // static lifetime.
  Words stems;
  // Complete suffixes, with their dot or underscore included, since they are joined straight to
  // the stem.
  Words extensions;
  // Must be above zero, because a log-uniform range has no lower end at zero. Empty files come
  // from empty_per_mille instead.
  std::uint64_t min_size;
  std::uint64_t max_size;
  // Counted out of 1000, not 100: 60 means 6 files in 100.
  unsigned empty_per_mille = 0;
  // Changes what the stems mean: they become prefixes that a number follows, so a separator such
  // as a space has to be part of the stem.
  bool numbered = false;
  // Relative to the other kinds of the same style only. Weights of 3 and 1 give the first kind
  // three files in four.
  unsigned weight = 1;
};

// How one area of folders looks: names of its subfolders, the kinds of file
// it holds, files per folder, subfolders per folder (more when the area must
// hold more than that many levels can) and how many levels it may go below
// its top folder.
struct FolderStyle {
  // One list serves all levels of the area, so each name has to make sense at the top as well as
  // deep down.
  Words folder_names;
  std::span<const FileKind> kinds;
  unsigned files_min;
  unsigned files_max;
  // A usual limit, not a hard one: a large budget may need wider folders because max_depth bounds
  // the levels.
  unsigned subdirs_max;
  // Counted from the area's top folder, so folders above it, such as a project's src, add to the
  // real path depth.
  unsigned max_depth;
};

namespace vocab {

// ---- personal folders ------------------------------------------------------
inline constexpr std::string_view kDocumentFolders[] = {
    "Work",      "Personal", "Taxes",     "Invoices",
    "Reports",   "Projects", "Archive",   "Receipts",
    "Contracts", "Notes",    "Meetings",  "Presentations",
    "Research",  "Drafts",   "2019",      "2020",
    "2021",      "2022",     "2023",      "2024",
    "Q1",        "Q2",       "Q3",        "Q4",
    "Clients",   "Family",   "Health",    "Travel",
    "School",    "Recipes",  "Manuals",   "Letters",
    "Résumé",    "Scans",    "Insurance", "Bank Statements",
    "Old",       "Shared",   "Templates", "Überweisungen",
    "書類"};
// Shared with the Desktop style, so a change here alters both areas.
inline constexpr std::string_view kDocumentStems[] = {
    "report",         "notes",  "Invoice",      "budget",    "summary",   "Proposal",      "agenda",
    "minutes",        "letter", "draft",        "scan",      "statement", "contract",      "plan",
    "checklist",      "Résumé", "presentation", "timesheet", "receipt",   "Meeting notes", "Untitled",
    "Copy of budget", "final",  "final-v2",     "handbook"};
// With the 25 stems this gives 275 plain names for folders of up to 16 files.
inline constexpr std::string_view kDocumentExtensions[] = {
    ".pdf", ".docx", ".xlsx", ".pptx", ".txt", ".md", ".pages", ".numbers", ".key", ".csv", ".rtf"};
// Log-uniform lengths favour small files: half of those that are not empty fall below about 143
// KiB, the geometric middle of 2 KiB and 10 MiB.
inline constexpr FileKind kDocumentKinds[] = {
    {kDocumentStems, kDocumentExtensions, 2 * kKiB, 10 * kMiB, 4},
};
// The numbers follow the field order: 2 to 16 files, 5 subfolders, 7 levels. This is the deepest
// style in the header.
inline constexpr FolderStyle kDocuments{kDocumentFolders, kDocumentKinds, 2, 16, 5, 7};

// Years and months sit in one list, so nothing ties a month folder to a year above it.
inline constexpr std::string_view kPictureFolders[] = {"2016",         "2017",
                                                       "2018",         "2019",
                                                       "2020",         "2021",
                                                       "2022",         "2023",
                                                       "2024",         "01",
                                                       "02",           "03",
                                                       "04",           "05",
                                                       "06",           "07",
                                                       "08",           "09",
                                                       "10",           "11",
                                                       "12",           "Screenshots",
                                                       "Wallpapers",   "Exports",
                                                       "Edits",        "Trip to Lisbon",
                                                       "Wedding",      "Scans",
                                                       "Phone Backup", "Camera Roll",
                                                       "Family",       "写真"};
// Each prefix stops where the running number starts, which is why some already end in digits.
inline constexpr std::string_view kCameraPrefix[] = {"IMG_", "DSC0", "PXL_2023"};
inline constexpr std::string_view kCameraExtensions[] = {".JPG", ".HEIC", ".jpg", ".CR2", ".MOV"};
// Also used for the Desktop, together with the image extensions below.
inline constexpr std::string_view kScreenshotStems[] = {
    "Screenshot 2023-04-12 at 10.21.44", "Screen Shot", "export", "edit", "wallpaper", "diagram"};
inline constexpr std::string_view kImageExtensions[] = {".png", ".jpg", ".psd", ".svg", ".webp"};
// Camera files outweigh the rest 3 to 1. The zero and the flag have to be spelled out in that row
// because weight is the last positional field.
inline constexpr FileKind kPictureKinds[] = {
    {kCameraPrefix, kCameraExtensions, 800 * kKiB, 15 * kMiB, 0, true, 3},
    {kScreenshotStems, kImageExtensions, 20 * kKiB, 8 * kMiB, 0},
};
// Up to 60 files a folder, so this area is flatter and fuller than Documents.
inline constexpr FolderStyle kPictures{kPictureFolders, kPictureKinds, 8, 60, 4, 5};

inline constexpr std::string_view kMusicFolders[] = {
    "Media",         "Podcasts",   "Compilations", "The Midnight Owls", "Glass Harbor",      "Nora Vale",
    "Static Parade", "Kid Ampere", "Low Orbit",    "Unknown Artist",    "Live at the Forum", "Greatest Hits",
    "Demos",         "B-Sides",    "Soundtrack",   "Remastered",        "Sessions",          "Björk Covers"};
// The trailing space separates the word from the number that follows.
inline constexpr std::string_view kTrackPrefix[] = {"Track "};
inline constexpr std::string_view kAudioExtensions[] = {".mp3", ".m4a", ".flac", ".aiff"};
// With a single numbered prefix, the running number and the extension are all that tell tracks
// apart.
inline constexpr FileKind kMusicKinds[] = {
    {kTrackPrefix, kAudioExtensions, 2 * kMiB, 20 * kMiB, 0, true},
};
// At least six files a folder, over no more than four levels.
inline constexpr FolderStyle kMusic{kMusicFolders, kMusicKinds, 6, 16, 6, 4};

inline constexpr std::string_view kMovieFolders[] = {
    "Projects", "Clips", "Exports", "Screen Recordings", "Raw", "Holiday 2022", "Final Cut", "Renders"};
inline constexpr std::string_view kMovieStems[] = {"Screen Recording", "clip",      "export",    "render",
                                                   "holiday",          "interview", "timelapse", "draft cut"};
inline constexpr std::string_view kMovieExtensions[] = {".mov", ".mp4", ".mkv", ".m4v"};
// The geometric middle is about 202 MiB, so even a few of these files dominate the tree's total
// logical length.
inline constexpr FileKind kMovieKinds[] = {
    {kMovieStems, kMovieExtensions, 20 * kMiB, 2 * kGiB, 0},
};
// The area gets 5 per mille of the walked budget, 1000 entries out of 200000, so these limits
// shape only a small part of the tree.
inline constexpr FolderStyle kMovies{kMovieFolders, kMovieKinds, 2, 12, 4, 4};

// These look like unpacked archives. Names such as build or dist would fit as well but are ruled
// out, because Downloads is a walked area.
inline constexpr std::string_view kDownloadFolders[] = {
    "setup-tools-2.1", "photos-export", "fonts",   "invoice-pack", "dataset-sample",  "theme-main",
    "slides",          "archive (1)",   "drivers", "samples",      "course-material", "wallpapers-4k"};
inline constexpr std::string_view kDownloadStems[] = {
    "statement", "ticket", "boarding-pass", "photo", "data",    "export", "report", "invoice",
    "archive",   "slides", "manual",        "paper", "dataset", "image",  "font",   "podcast-episode"};
// A suffix may hold more than one dot, as .tar.gz does; it is added whole.
inline constexpr std::string_view kDownloadExtensions[] = {".zip", ".pdf",  ".jpg", ".csv", ".tar.gz",
                                                           ".png", ".json", ".mp4", ".ttf"};
inline constexpr std::string_view kInstallerStems[] = {
    "installer", "Setup", "Docker", "Xcode_15", "Zoom", "VirtualBox", "ubuntu-22.04-desktop"};
inline constexpr std::string_view kInstallerExtensions[] = {".dmg", ".pkg", ".iso", ".zip"};
// A weight of 20 against the default 1 makes about one download in 21 an installer. The installer
// range starts at 20 MiB, where the ordinary one ends.
inline constexpr FileKind kDownloadKinds[] = {
    {kDownloadStems, kDownloadExtensions, 4 * kKiB, 20 * kMiB, 2, false, 20},
    {kInstallerStems, kInstallerExtensions, 20 * kMiB, 1 * kGiB, 0},
};
// Ranges from 5 to 40 files a folder, so a small budget is used up within a few folders.
inline constexpr FolderStyle kDownloads{kDownloadFolders, kDownloadKinds, 5, 40, 4, 5};

inline constexpr std::string_view kDesktopFolders[] = {"Old Desktop", "To sort", "Screenshots",
                                                       "wip",         "Stuff",   "New Folder"};
// Equal weights, so screenshots and documents are equally likely. The documents have their own,
// smaller size range here and are empty more often than in Documents, 10 in 1000 instead of 4.
inline constexpr FileKind kDesktopKinds[] = {
    {kScreenshotStems, kImageExtensions, 40 * kKiB, 8 * kMiB, 0},
    {kDocumentStems, kDocumentExtensions, 1 * kKiB, 5 * kMiB, 10},
};
// Shallower than Documents, with at most 20 files a folder.
inline constexpr FolderStyle kDesktop{kDesktopFolders, kDesktopKinds, 3, 20, 3, 4};

// ---- code ------------------------------------------------------------------
// Shared by every language: the folders a source tree grows into.
inline constexpr std::string_view kCodeFolders[] = {
    "core",     "util",     "net",     "io",       "api",    "models",   "views",    "components",
    "services", "handlers", "storage", "parser",   "render", "ui",       "cli",      "config",
    "auth",     "db",       "cache",   "internal", "common", "platform", "widgets",  "hooks",
    "pages",    "routes",   "store",   "schema",   "codec",  "engine",   "fixtures", "testdata",
    "assets",   "icons",    "locales", "scripts",  "tools",  "examples", "docs",     "legacy"};
// These 40 stems are combined with each language's suffixes, and also with those of the object and
// jar kinds, so a new stem shows up in build folders too.
inline constexpr std::string_view kCodeStems[] = {
    "main",         "lib",      "parser",  "lexer",   "server",    "client",   "handler", "model",
    "view",         "router",   "store",   "api",     "auth",      "db",       "queue",   "worker",
    "index",        "types",    "helpers", "layout",  "button",    "table",    "config",  "options",
    "errors",       "format",   "encode",  "decode",  "stream",    "buffer",   "session", "user",
    "account_view", "settings", "logger",  "metrics", "scheduler", "registry", "plugin",  "mod"};
// The last suffix turns a stem into a test file, as in parser.test.ts.
inline constexpr std::string_view kTsExtensions[] = {".ts", ".tsx", ".js", ".css", ".json", ".test.ts"};
// The only suffix, so Rust folders have just 40 plain names to draw from for up to 10 files.
inline constexpr std::string_view kRustExtensions[] = {".rs"};
inline constexpr std::string_view kPythonExtensions[] = {".py", ".pyi", ".txt", ".json"};
inline constexpr std::string_view kCppExtensions[] = {".cc", ".h", ".cpp", ".hpp", ".c"};
// The second suffix starts with an underscore, giving names such as parser_test.go.
inline constexpr std::string_view kGoExtensions[] = {".go", "_test.go"};
inline constexpr std::string_view kJavaExtensions[] = {".java", ".kt", ".xml", ".properties"};
// All of these share one size range, so a suffix says nothing about a file's length.
inline constexpr std::string_view kJarExtensions[] = {".jar", ".pom", ".sha1", ".module"};
inline constexpr std::string_view kObjectExtensions[] = {".o", ".d", ".rlib", ".rmeta", ".bin", ".map"};

// Serves project code and, through kNodePackage, the lib folders of npm packages.
inline constexpr FileKind kTsKinds[] = {{kCodeStems, kTsExtensions, 200, 60 * kKiB, 10}};
inline constexpr FileKind kRustKinds[] = {{kCodeStems, kRustExtensions, 300, 80 * kKiB, 5}};
// Has the highest share of empty files of any kind here, 60 in 1000.
inline constexpr FileKind kPythonKinds[] = {{kCodeStems, kPythonExtensions, 100, 50 * kKiB, 60}};
inline constexpr FileKind kCppKinds[] = {{kCodeStems, kCppExtensions, 300, 120 * kKiB, 5}};
inline constexpr FileKind kGoKinds[] = {{kCodeStems, kGoExtensions, 300, 60 * kKiB, 5}};
inline constexpr FileKind kJavaKinds[] = {{kCodeStems, kJavaExtensions, 300, 60 * kKiB, 5}};
// Reaches 40 MiB, far above the source kinds, whose limits lie between 50 and 120 KiB.
inline constexpr FileKind kObjectKinds[] = {{kCodeStems, kObjectExtensions, 1 * kKiB, 40 * kMiB, 20}};
// Spans 40 bytes to 30 MiB, so checksum-sized and archive-sized files come from the same draw.
inline constexpr FileKind kJarKinds[] = {{kCodeStems, kJarExtensions, 40, 30 * kMiB, 0}};

// Besides project code, this style fills the measured cache below .bun/install.
inline constexpr FolderStyle kTsCode{kCodeFolders, kTsKinds, 2, 12, 5, 5};
// Also fills .cargo/registry in the realistic profile, so changing it alters a measured folder as
// well as project code.
inline constexpr FolderStyle kRustCode{kCodeFolders, kRustKinds, 2, 10, 4, 5};
// Used for .venv too, which puts the same mix of files in a walked source tree and in a measured
// folder.
inline constexpr FolderStyle kPythonCode{kCodeFolders, kPythonKinds, 2, 12, 4, 5};
inline constexpr FolderStyle kCppCode{kCodeFolders, kCppKinds, 3, 14, 4, 5};
inline constexpr FolderStyle kGoCode{kCodeFolders, kGoKinds, 2, 8, 5, 5};
// Three levels only, but they start below src/main/java/com, so Java code can still reach seven
// folders below the project.
inline constexpr FolderStyle kJavaCode{kCodeFolders, kJavaKinds, 2, 8, 3, 3};
// Compiler output, package caches: inside measured folders only.
inline constexpr FolderStyle kObjects{kCodeFolders, kObjectKinds, 4, 30, 6, 6};
// Few files and many subfolders: at most 8 files a folder against up to 8 subfolders, which makes
// these trees mostly narrow and deep.
inline constexpr FolderStyle kJars{kCodeFolders, kJarKinds, 2, 8, 8, 6};
// One npm package's files below its lib folder.
inline constexpr FolderStyle kNodePackage{kCodeFolders, kTsKinds, 3, 14, 3, 3};

// Drawn anew for each project, so names can repeat: with 29 projects in one parent a repeat is
// certain, as there are 28 names. They name walked folders, so the header's rule on measured names
// applies.
inline constexpr std::string_view kProjectNames[] = {
    "atlas",          "orbit",        "ledger",           "pixel-forge",    "tiny-http",
    "weather-app",    "blog",         "portfolio",        "chess-engine",   "kanban",
    "notes-sync",     "scraper",      "invoice-gen",      "raytracer",      "todo-api",
    "dotfiles",       "homelab",      "markdown-preview", "budget-tracker", "game-of-life",
    "image-resizer",  "chat-server",  "rss-reader",       "shell-tools",    "compiler-course",
    "advent-of-code", "photo-sorter", "meal-planner"};
// Five owners under two hosts make at most 10 owner folders and 2 host folders, each charged once
// to the Developer budget.
inline constexpr std::string_view kOwners[] = {"alex", "acme-corp", "open-tools", "team-infra", "forks"};
inline constexpr std::string_view kHosts[] = {"github.com", "gitlab.com"};
// With three suffixes this gives 24 plain names, twice the most files one docs folder usually
// holds.
inline constexpr std::string_view kDocFileStems[] = {
    "getting-started", "architecture", "api", "faq", "changelog", "design", "deploy", "contributing"};
inline constexpr std::string_view kDocFileExtensions[] = {".md", ".png", ".svg"};
inline constexpr FileKind kProjectDocKinds[] = {{kDocFileStems, kDocFileExtensions, 500, 400 * kKiB, 0}};
// Two levels at most, since docs gets only 60 per mille of what a project has left after its top
// files.
inline constexpr FolderStyle kProjectDocs{kCodeFolders, kProjectDocKinds, 3, 12, 2, 2};

// ---- application data ------------------------------------------------------
// Hex-named blobs: editor state, browser profiles, caches.
inline constexpr std::string_view kHexFolders[] = {"0a",
                                                   "1f",
                                                   "3c",
                                                   "5e",
                                                   "7b",
                                                   "9d",
                                                   "a4",
                                                   "c2",
                                                   "e8",
                                                   "f1",
                                                   "4b2c9e0d",
                                                   "9f1e77aa",
                                                   "d03b5c1e",
                                                   "Cache_Data",
                                                   "blob_storage",
                                                   "IndexedDB",
                                                   "Local Storage",
                                                   "leveldb",
                                                   "Session Storage",
                                                   "Code Cache",
                                                   "js",
                                                   "wasm",
                                                   "shared_proto_db",
                                                   "fsCachedData",
                                                   "Service Worker",
                                                   "CacheStorage",
                                                   "globalStorage",
                                                   "workspaceStorage",
                                                   "History",
                                                   "logs",
                                                   "CachedData",
                                                   "User"};
// Stems mix cache blobs with database and settings names because one kind covers editors, browsers
// and caches alike.
inline constexpr std::string_view kBlobStems[] = {
    "f_0001a3", "f_00b2c1",        "data_0",     "data_1",   "data_2",   "index",
    "000003",   "MANIFEST-000001", "LOG",        "CURRENT",  "state",    "entries",
    "Cache",    "4f1c2d9e8b",      "a93e1f07c2", "settings", "storage",  "Preferences",
    "History",  "Cookies",         "Favicons",   "journal",  "Cache.db", "blob"};
inline constexpr std::string_view kBlobExtensions[] = {"",       "",    ".ldb",    ".log", ".json",
                                                       ".vscdb", ".db", ".db-wal", ".bin"};
// The geometric middle of 64 bytes and 24 MiB is about 39 KiB, so most of these files are small
// even though the upper limit is high. Another 30 in 1000 are empty.
inline constexpr FileKind kBlobKinds[] = {{kBlobStems, kBlobExtensions, 64, 24 * kMiB, 30}};
// Fills walked, skipped and measured folders alike. Because of the walked ones, kHexFolders must
// hold no name that the scan measures.
inline constexpr FolderStyle kAppData{kHexFolders, kBlobKinds, 2, 20, 4, 5};
// Has the same names and files as kAppData but up to 80 files a folder, so equal budgets give
// fewer, fuller folders. The builder uses it only in measured and skipped folders.
inline constexpr FolderStyle kCacheData{kHexFolders, kBlobKinds, 8, 80, 5, 4};

// Some of these identifiers also name folders in Library/Caches; the two lists are independent and
// need not match.
inline constexpr std::string_view kPlistStems[] = {"com.apple.finder",     "com.apple.dock",
                                                   "com.example.editor",   "org.videolan.vlc",
                                                   "com.spotify.client",   "com.google.Chrome",
                                                   "com.microsoft.VSCode", "com.apple.Terminal",
                                                   "loginwindow",          "pbs"};
inline constexpr std::string_view kPlistExtensions[] = {".plist"};
inline constexpr FileKind kPlistKinds[] = {{kPlistStems, kPlistExtensions, 100, 200 * kKiB, 0}};
// The first folder alone can take 10 to 40 files, so small budgets stay nearly flat.
inline constexpr FolderStyle kPreferences{kHexFolders, kPlistKinds, 10, 40, 2, 2};

// Names in Library/Caches: the first list passes the safe-cache filter (each
// is measured), the second does not (each is skipped).
inline constexpr std::string_view kSafeCacheNames[] = {"com.spotify.client",
                                                       "com.microsoft.VSCode.ShipIt",
                                                       "Homebrew",
                                                       "pip",
                                                       "Yarn",
                                                       "com.google.Chrome",
                                                       "org.mozilla.firefox",
                                                       "JetBrains",
                                                       "node-gyp",
                                                       "ms-playwright",
                                                       "typescript",
                                                       "com.figma.Desktop",
                                                       "com.tinyspeck.slackmacgap",
                                                       "org.videolan.vlc",
                                                       "com.example.browser",
                                                       "com.example.editor"};
// Each name gets 75 per mille of Library's skipped budget, 300 for the four. With the 700 given to
// Preferences, Google and Mail that makes 1000, so a longer list needs a smaller share for each
// name.
inline constexpr std::string_view kRefusedCacheNames[] = {"com.apple.Safari", "CloudKit", "com.apple.bird",
                                                          "com.apple.Music"};

// Used both directly below node_modules and inside scopes, so the same package name can appear in
// several places. Large budgets draw far more than these 34 names and repeat them.
inline constexpr std::string_view kPackageNames[] = {
    "react",      "lodash",       "typescript",   "esbuild",
    "webpack",    "chalk",        "debug",        "ms",
    "semver",     "glob",         "minimatch",    "yargs",
    "commander",  "express",      "axios",        "zod",
    "vite",       "rollup",       "postcss",      "tailwindcss",
    "eslint",     "prettier",     "jest",         "picocolors",
    "tslib",      "uuid",         "ws",           "acorn",
    "source-map", "browserslist", "caniuse-lite", "electron-to-chromium",
    "nanoid",     "fsevents"};
// About 150 packages in 1000 go into one of these while the budget lasts. Each scope folder is
// made on first use and then reused within that node_modules.
inline constexpr std::string_view kPackageScopes[] = {"@types", "@babel", "@esbuild", "@vitejs", "@eslint"};
// Written in this order until the package's budget runs out: a package of 3 entries has its
// folder, package.json and README.md. Put the files a small package needs most at the front.
inline constexpr std::string_view kPackageFiles[] = {"package.json", "README.md", "LICENSE", "index.js"};

// Dotfiles directly in the home folder.
inline constexpr std::string_view kDotfiles[] = {
    ".zshrc",   ".zsh_history",  ".gitconfig", ".DS_Store",       ".CFUserTextEncoding", ".viminfo",
    ".lesshst", ".bash_profile", ".npmrc",     ".python_history", ".node_repl_history",  ".wget-hsts"};
// Hidden tool folders whose direct files the scan counts (subfolders other
// than their known caches are skipped).
inline constexpr std::string_view kToolFolders[] = {".npm",    ".cargo", ".docker", ".gradle",
                                                    ".claude", ".codex", ".cursor", ".android"};
// HomeBuilder::hidden takes up to four neighbouring names from here, wrapping at the end, so the
// list needs at least four distinct entries to avoid repeats in one folder.
inline constexpr std::string_view kToolFiles[] = {
    "config.json", "settings.json", "env", "config.toml", "gradle.properties", "credentials.toml", "history"};
// Hidden folders the scan leaves out entirely.
inline constexpr std::string_view kHiddenSkipped[] = {".ssh",    ".config",       ".local",
                                                      ".vscode", ".zsh_sessions", ".ipython"};

}  // namespace vocab
}  // namespace vardlune_lite
