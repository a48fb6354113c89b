#include "PrintOptions.h"

#include "OptionWords.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <limits>
#include <string_view>

#ifndef RAMULET_VERSION
// Stands in when the build defines no version; --version then prints "ramulet unknown".
#define RAMULET_VERSION "unknown"
#endif

namespace cli {

namespace {

// A whole decimal integer (an optional sign, then digits), nothing else.
std::optional<long long> parseInteger(std::string_view text)
{
    // from_chars takes a leading "-" but refuses "+", so the plus is dropped first. A lone "+"
    // leaves an empty text, which is refused below.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // has to be compared too: "12x" yields 12 with end at "x" and is refused. A number too large
    // for long long comes back as an error, and the caller gives it the same message as text that
    // is no number.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The quotes keep an empty value visible in a message, as in --sort= followed by nothing.
std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

} // namespace

ParseResult parsePrintArguments(const std::vector<std::string>& args)
{
    ParseResult result;
    PrintOptions& o = result.options;
    std::vector<std::string> folders;
    bool optionsEnded = false;
    // --- Catalogue ---
    // Each root's --label (given before it), and the one waiting for its root.
    std::vector<std::optional<std::string>> labels;
    std::optional<std::string> label;
    // --- end of catalogue ---
    const auto given = [&o](PrintOptions::ListingOption option) { o.listingOptionsGiven |= 1u << unsigned(option); };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            folders.push_back(arg);
            labels.push_back(std::move(label));
            label.reset();
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // "--name=value" or "--name value" for options that take a value;
        // "-o FILE" and "-oFILE" for the output.
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2 && arg.rfind("-o", 0) == 0) {
            name = "-o";
            inlineValue = arg.substr(2);
        }
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                result.error = "オプション " + name + " には値が必要です";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto noValue = [&]() -> bool {
            if (inlineValue) {
                result.error = "オプション " + name + " は値をとりません";
                return false;
            }
            return true;
        };

        std::string v;
        if (name == "--help" || name == "-h") {
            if (!noValue())
                return result;
            o.action = PrintOptions::Action::Help;
            return result;
        } else if (name == "--version") {
            if (!noValue())
                return result;
            o.action = PrintOptions::Action::Version;
            return result;
        } else if (name == "--print") {
            if (!noValue())
                return result;
        } else if (name == "--tab") {
            if (!noValue())
                return result;
            o.listing.indent = listing::IndentStyle::Tab;
        } else if (name == "--spaces") {
            if (!value(v))
                return result;
            const auto n = parseInteger(v);
            if (!n || *n > kMaxSpaces || *n < std::numeric_limits<int>::min()) {
                result.error = "--spaces の値 " + quoted(v) + " が正しくありません（" +
                               std::to_string(kMaxSpaces) + " 以下の整数。-1 以下で字下げなし）";
                return result;
            }
            o.listing.indent = listing::IndentStyle::Spaces;
            o.listing.spaces = int(*n);
        } else if (name == "--keep-extensions") {
            if (!noValue())
                return result;
            o.listing.stripExtensions = false;
            given(PrintOptions::ListingOption::KeepExtensions);
        } else if (name == "--folders-only") {
            if (!noValue())
                return result;
            o.listing.foldersOnly = true;
            given(PrintOptions::ListingOption::FoldersOnly);
        } else if (name == "--sort") {
            if (!value(v))
                return result;
            given(PrintOptions::ListingOption::Sort);
            if (const auto order = listing::orderOfWord(v))
                o.listing.order = *order;
            else {
                result.error = "--sort の値 " + quoted(v) + " が正しくありません（none、name、size、date のいずれか）";
                return result;
            }
        } else if (name == "--exclude") {
            if (!value(v))
                return result;
            // One rule with the window's 除外…: ";" separates patterns.
            const std::vector<std::string> patterns = listing::splitExcludes(v);
            if (patterns.empty()) {
                result.error = "--exclude のパターンが空です";
                return result;
            }
            o.listing.excludes.insert(o.listing.excludes.end(), patterns.begin(), patterns.end());
            given(PrintOptions::ListingOption::Exclude);
        } else if (name == "--include") {
            if (!value(v))
                return result;
            // The same rule as --exclude's: ";" separates patterns.
            const std::vector<std::string> patterns = listing::splitExcludes(v);
            if (patterns.empty()) {
                result.error = "--include のパターンが空です";
                return result;
            }
            o.listing.includes.insert(o.listing.includes.end(), patterns.begin(), patterns.end());
            given(PrintOptions::ListingOption::Include);
        } else if (name == "--max-depth") {
            if (!value(v))
                return result;
            const auto n = parseInteger(v);
            if (!n || *n < 0 || *n > std::numeric_limits<unsigned>::max()) {
                result.error = "--max-depth の値 " + quoted(v) + " が正しくありません（0 以上の整数。0 で上限なし）";
                return result;
            }
            o.listing.maxDepth = unsigned(*n);
            given(PrintOptions::ListingOption::MaxDepth);
        } else if (name == "--mark-folders") {
            if (!noValue())
                return result;
            o.listing.markFolders = true;
        } else if (name == "--tree-lines") {
            if (!noValue())
                return result;
            o.listing.treeLines = true;
        } else if (name == "--size") {
            // The form only after "=": a bare --size must not take the
            // folder that follows it for its value.
            if (!inlineValue) {
                o.listing.size = listing::SizeColumn::Bytes;
            } else if (*inlineValue == "short") {
                o.listing.size = listing::SizeColumn::Short;
            } else if (*inlineValue == "bytes") {
                o.listing.size = listing::SizeColumn::Bytes;
            } else {
                result.error = "--size の値 " + quoted(*inlineValue) + " が正しくありません（short または bytes）";
                return result;
            }
        } else if (name == "--date") {
            if (!noValue())
                return result;
            o.listing.date = true;
        } else if (name == "--counts") {
            if (!noValue())
                return result;
            o.listing.counts = true;
        } else if (name == "--summary") {
            if (!noValue())
                return result;
            o.listing.summary = true;
        } else if (name == "--one-file-system" || name == "-x") {
            if (!noValue())
                return result;
            o.listing.oneFileSystem = true;
            given(PrintOptions::ListingOption::OneFileSystem);
        } else if (name == "--links") {
            if (!value(v))
                return result;
            if (const auto links = listing::linkModeOfWord(v))
                o.listing.links = *links;
            else {
                result.error = "--links の値 " + quoted(v) + " が正しくありません（follow、once または show）";
                return result;
            }
            given(PrintOptions::ListingOption::Links);
        } else if (name == "--ignore-case" || name == "--case-sensitive") {
            if (!noValue())
                return result;
            o.listing.ignoreCase = name == "--ignore-case";
            given(PrintOptions::ListingOption::IgnoreCase);
        } else if (name == "--no-hidden") {
            if (!noValue())
                return result;
            o.listing.noHidden = true;
            given(PrintOptions::ListingOption::NoHidden);
        } else if (name == "--gitignore") {
            if (!noValue())
                return result;
            o.listing.gitignore = true;
            given(PrintOptions::ListingOption::Gitignore);
        } else if (name == "--reverse") {
            if (!noValue())
                return result;
            o.listing.reverse = true;
        } else if (name == "--folders-first") {
            if (!noValue())
                return result;
            o.listing.foldersFirst = true;
        } else if (name == "--file-limit") {
            if (!value(v))
                return result;
            const auto n = parseInteger(v);
            if (!n || *n < 0 || *n > std::numeric_limits<unsigned>::max()) {
                result.error = "--file-limit の値 " + quoted(v) + " が正しくありません（0 以上の整数。0 で上限なし）";
                return result;
            }
            o.listing.fileLimit = unsigned(*n);
            given(PrintOptions::ListingOption::FileLimit);
        } else if (name == "--time-style") {
            if (!value(v))
                return result;
            if (const auto style = listing::timeStyleOfWord(v))
                o.listing.timeStyle = *style;
            else {
                result.error = "--time-style の値 " + quoted(v) + " が正しくありません（minute、second、iso のいずれか）";
                return result;
            }
        } else if (name == "--du") {
            // The form only after "=", as --size's.
            if (!inlineValue || *inlineValue == "apparent") {
                o.listing.folderTotals = listing::FolderTotals::Apparent;
            } else if (*inlineValue == "disk") {
                o.listing.folderTotals = listing::FolderTotals::Disk;
            } else {
                result.error = "--du の値 " + quoted(*inlineValue) + " が正しくありません（apparent または disk）";
                return result;
            }
        } else if (name == "--format") {
            if (!value(v))
                return result;
            static constexpr std::pair<std::string_view, OutputFormat> formats[] = {
                {"text", OutputFormat::Text}, {"saved", OutputFormat::Saved},
                {"markdown", OutputFormat::Markdown}, {"csv", OutputFormat::Csv},
                {"json", OutputFormat::Json}, {"html", OutputFormat::Html}};
            const auto* found = std::find_if(std::begin(formats), std::end(formats),
                                             [&](const auto& f) { return f.first == v; });
            if (found == std::end(formats)) {
                result.error = "--format の値 " + quoted(v)
                    + " が正しくありません（text、saved、markdown、csv、json、html のいずれか）";
                return result;
            }
            o.format = found->second;
        // --- Read back and compare ---
        } else if (name == "--from") {
            if (!value(v))
                return result;
            if (v.empty()) {
                result.error = "--from の一覧の名前が空です";
                return result;
            }
            o.from = v;
        } else if (name == "--compare") {
            if (!noValue())
                return result;
            o.compare = true;
        // --- end of read back and compare ---
        // --- Catalogue ---
        } else if (name == "--label") {
            if (!value(v))
                return result;
            if (v.empty()) {
                result.error = "--label の名前が空です";
                return result;
            }
            label = v;
        } else if (name == "--file-links") {
            if (!noValue())
                return result;
            o.fileLinks = true;
        // --- end of catalogue ---
        } else if (name == "-o" || name == "--output") {
            if (!value(v))
                return result;
            if (v.empty()) {
                result.error = "出力ファイルの名前が空です";
                return result;
            }
            o.output = v;
        } else {
            result.error = "不明なオプションです: " + arg;
            return result;
        }
    }

    // Folder totals are shown in the size column: it is on with them.
    if (o.listing.folderTotals != listing::FolderTotals::None && o.listing.size == listing::SizeColumn::None)
        o.listing.size = listing::SizeColumn::Bytes;
    if (o.format == OutputFormat::Saved && !o.output) {
        result.error = "--format=saved はファイルにだけ書けます（-o ファイル を指定してください）";
        return result;
    }
    // --- Catalogue ---
    if (label) {
        result.error = "--label の後にルート（フォルダーか保存した一覧）がありません: " + *label;
        return result;
    }
    const bool labelled = std::any_of(labels.begin(), labels.end(), [](const auto& l) { return l.has_value(); });
    if ((labelled || o.fileLinks) && o.format != OutputFormat::Html) {
        result.error = labelled ? "--label は --format=html のページにだけ使えます"
                                : "--file-links は --format=html のページにだけ使えます";
        return result;
    }
    if (labelled && (o.from || o.compare)) {
        result.error = std::string("--label は ") + (o.from ? "--from" : "--compare") + " と一緒に使えません";
        return result;
    }
    // --- end of catalogue ---
    // --- Read back and compare ---
    if (o.from && o.compare) {
        result.error = "--from と --compare は一緒に使えません";
        return result;
    }
    if (o.from) {
        if (!folders.empty())
            result.error = "--from では一覧を読むので、フォルダーは指定できません: " + folders[0];
        return result;
    }
    if (o.compare) {
        if (folders.empty() || folders.size() > 2)
            result.error = "--compare には比べる一覧（またはフォルダー）を一つか二つ指定してください";
        else if (std::any_of(folders.begin(), folders.end(), [](const std::string& f) { return f.empty(); }))
            result.error = "比べる一覧の名前が空です";
        else
            o.compared = folders;
        return result;
    }
    // --- end of read back and compare ---
    if (folders.empty()) {
        result.error = "フォルダーを指定してください";
    } else if (folders.size() > 1 && o.format != OutputFormat::Html) {
        result.error = "フォルダーは一つだけ指定できます: " + folders[1]
            + "（いくつものルートを一つにまとめられるのは --format=html のページだけです）";
    } else if (std::any_of(folders.begin(), folders.end(), [](const std::string& f) { return f.empty(); })) {
        result.error = "フォルダーの名前が空です";
    } else {
        o.folder = folders[0];
        // --- Catalogue ---
        for (std::size_t k = 0; k < folders.size(); ++k)
            o.roots.push_back(PrintOptions::Root{folders[k], labels[k]});
        // --- end of catalogue ---
    }
    return result;
}

listing::ListingOptions givenOptionsOver(const PrintOptions& options, listing::ListingOptions recorded)
{
    using Option = PrintOptions::ListingOption;
    const listing::ListingOptions& line = options.listing;
    if (options.given(Option::KeepExtensions))
        recorded.stripExtensions = line.stripExtensions;
    if (options.given(Option::FoldersOnly))
        recorded.foldersOnly = line.foldersOnly;
    if (options.given(Option::Sort))
        recorded.order = line.order;
    if (options.given(Option::Exclude))
        recorded.excludes = line.excludes;
    if (options.given(Option::Include))
        recorded.includes = line.includes;
    if (options.given(Option::MaxDepth))
        recorded.maxDepth = line.maxDepth;
    if (options.given(Option::OneFileSystem))
        recorded.oneFileSystem = line.oneFileSystem;
    if (options.given(Option::Links))
        recorded.links = line.links;
    if (options.given(Option::IgnoreCase))
        recorded.ignoreCase = line.ignoreCase;
    if (options.given(Option::NoHidden))
        recorded.noHidden = line.noHidden;
    if (options.given(Option::Gitignore))
        recorded.gitignore = line.gitignore;
    if (options.given(Option::FileLimit))
        recorded.fileLimit = line.fileLimit;
    return recorded;
}

std::string helpText()
{
    return "使い方: ramulet --print [オプション] フォルダー\n"
           "        ramulet-print [オプション] フォルダー\n"
           "        ramulet-print [オプション] --from 一覧.json\n"
           "        ramulet-print [オプション] --compare 古い [新しい]\n"
           "        ramulet-print --format=html [オプション] [--label=名前] ルート...\n"
           "フォルダーのパス（絶対パス）と、その下のファイルとフォルダーを一行ずつ字下げして\n"
           "標準出力に書きます（UTF-8、改行 LF）。\n"
           "ルートを複数指定すると（--format=html）、一つのページにまとめます。ルートはフォルダーか、\n"
           "保存した JSON の一覧（最初の空白以外の文字が \"{\" のファイル）です。\n"
           "\n"
           "  -o ファイル          標準出力の代わりにファイルに保存します（既定の形式はウィンドウの\n"
           "                       「保存」と同じ: UTF-16LE、BOM 付き、改行 CR LF）\n"
           "      --format=形式    text（行、UTF-8。標準出力の既定）、saved（「保存」の形式。-o の\n"
           "                       既定、ファイルにだけ）、markdown（入れ子の箇条書き）、csv（一項目\n"
           "                       一行、ファイルでは BOM 付き UTF-8）、json（フォルダーごとに入れ子の\n"
           "                       オブジェクト）、html（検索できる一つのページ）で書きます\n"
           "      --tab            字下げにタブを使います（既定）\n"
           "      --spaces N       字下げに N + 1 個の空白を使います（-1 以下で字下げなし）\n"
           "      --keep-extensions\n"
           "                       ファイル名の拡張子を残します（既定では除きます）\n"
           "      --folders-only   フォルダーだけを書きます\n"
           "      --sort=none|name|size|date\n"
           "                       列挙順（既定）、名前順（数字は値の順、大文字小文字を区別しない）、\n"
           "                       サイズ順（大きい順）、更新日時順（新しい順）で書きます。\n"
           "                       同じサイズ・日時は名前順です\n"
           "      --exclude パターン\n"
           "                       名前がパターン（*, ?, [...]）に合うファイルとフォルダーを除きます\n"
           "                       （フォルダーの中も書きません）。\";\" で区切って複数書けます。\n"
           "                       何度でも指定できます\n"
           "      --include パターン\n"
           "                       名前がパターンに合うファイルだけを書きます。フォルダーは、その下に\n"
           "                       書くものがあるときだけ書きます。\";\" で区切って複数書けます\n"
           "      --max-depth N    N 階層まで書きます（0 で上限なし、既定）\n"
           "      --mark-folders   フォルダー名の後にパスの区切り文字を付けます\n"
           "      --tree-lines     字下げの代わりに罫線（├── └── │）で木の形を書きます\n"
           "      --size[=short]   名前の後にタブとファイルのサイズ（バイト数。short で\n"
           "                       1.2 KB、34 MB の形）を書きます。フォルダーの欄は空です\n"
           "      --date           名前の後にタブと更新日時（YYYY-MM-DD HH:MM）を書きます\n"
           "      --counts         フォルダー名の後に中のファイルとフォルダーの数を書きます\n"
           "      --summary        最後にフォルダーとファイルの数（--size があれば合計サイズ）を\n"
           "                       書きます（中止したときは書きません）\n"
           "      --from 一覧      フォルダーの代わりに、保存した JSON の一覧（--format=json）を\n"
           "                       読んで、選んだ形式で書きます（ディスクには触れません）\n"
           "      --compare 古い [新しい]\n"
           "                       二つの一覧（JSON の一覧かフォルダー）を比べて、違いだけを書きます\n"
           "                       （新しいを省くと、古い一覧のフォルダーの今と比べます）。\n"
           "                       終了ステータス 0 違いなし、1 違いあり、2 問題あり\n"
           "  -x, --one-file-system\n"
           "                       ルートと別のファイルシステムにあるフォルダーは書きますが、\n"
           "                       中には入りません（理由は other-file-system）\n"
           "      --links=follow|once|show\n"
           "                       フォルダーへのリンクに入ります（follow、既定）、同じフォルダーには\n"
           "                       一度だけ入ります（once。二度目は「名前 → 既出: 最初の行のパス」）、\n"
           "                       入らずに「名前 -> 行き先」と書きます（show）\n"
           "      --ignore-case    パターンを大文字と小文字を区別せずに合わせます（Windows の既定）\n"
           "      --case-sensitive パターンを大文字と小文字を区別して合わせます（ほかの既定）\n"
           "      --no-hidden      隠しファイル（名前が \".\" で始まるもの。Windows では隠し属性か\n"
           "                       システム属性のあるもの）を除きます\n"
           "      --gitignore      .gitignore、.ignore、.git/info/exclude を git の規則で守り、\n"
           "                       それらが除くものと .git を書きません\n"
           "      --reverse        並び順を逆にします\n"
           "      --folders-first  フォルダーの中で、サブフォルダーをファイルより先に書きます\n"
           "      --file-limit=N   N 個より多くの項目があるフォルダーは、中身の代わりに\n"
           "                       「…（項目数 件、省略）」の一行を書きます（0 で上限なし、既定）\n"
           "      --label=名前     次のルートをページでこの名前で示します（--format=html）\n"
           "      --file-links     ページの名前をファイルへのリンク（file:// の URL。ページと同じ\n"
           "                       最上位のフォルダーの下ならページからの相対パス）にします\n"
           "                       （--format=html）\n"
           "      --time-style=minute|second|iso\n"
           "                       更新日時の形: minute（YYYY-MM-DD HH:MM、既定）、second（秒まで）、\n"
           "                       iso（ISO 8601、時差付き: 2027-01-04T23:50:12+09:00）\n"
           "      --du[=disk]      フォルダーのサイズ欄に、その下の合計（du の見かけのサイズと同じ\n"
           "                       数え方。disk で割り当て済みの容量）を書きます（--size も付きます）\n"
           "      --help           この説明を表示します\n"
           "      --version        バージョンを表示します\n"
           "\n"
           "終了ステータス: 0 すべてのフォルダーを読めた、1 読めないフォルダーがあった\n"
           "（標準エラー出力に「ramulet: パス: 理由」）、2 引数の誤り、フォルダーがない、\n"
           "出力の失敗。\n";
}

std::string versionText()
{
    // Starts from a std::string because two string literals cannot be joined with +.
    return std::string("ramulet ") + RAMULET_VERSION + "\n";
}

} // namespace cli
