#pragma once
// The window's listing options and the folder it last listed, held in one
// place that has no widgets: the option row and the menu show and change
// them, the settings file keeps them, and each listing starts from a copy
// taken when it starts. Setters that change nothing emit nothing, so the
// widgets that mirror these values can write back what they show without
// going round in circles.

#include "ListingOptions.h"

#include <QObject>
#include <QString>

#include <string>
#include <vector>

class WindowOptions : public QObject {
    Q_OBJECT

public:
    explicit WindowOptions(QObject* parent = nullptr);

    // What a listing started now is given.
    const listing::ListingOptions& listingOptions() const { return options_; }

    listing::IndentStyle indent() const { return options_.indent; }
    void setIndent(listing::IndentStyle indent);

    // The spin box's text exactly as the user left it: it is what lasts
    // between runs, since the box never corrects it. The number of spaces is
    // read from it by the box's own rule (parseSpinText; 0 when it holds no
    // number).
    QString spacesText() const { return spacesText_; }
    void setSpacesText(const QString& text);

    bool stripExtensions() const { return options_.stripExtensions; }
    void setStripExtensions(bool on);

    bool foldersOnly() const { return options_.foldersOnly; }
    void setFoldersOnly(bool on);

    listing::NameOrder order() const { return options_.order; }
    void setOrder(listing::NameOrder order);

    // Glob patterns in the file system's encoding, none empty.
    const std::vector<std::string>& excludes() const { return options_.excludes; }
    // The patterns as the user edits them: one line, separated by ";".
    QString excludeLine() const;
    void setExcludeLine(const QString& line);

    // 0: no limit.
    unsigned maxDepth() const { return options_.maxDepth; }
    void setMaxDepth(unsigned depth);

    // What a line shows besides the name (listing::ListingOptions).
    bool markFolders() const { return options_.markFolders; }
    void setMarkFolders(bool on);
    bool treeLines() const { return options_.treeLines; }
    void setTreeLines(bool on);
    listing::SizeColumn sizeColumn() const { return options_.size; }
    void setSizeColumn(listing::SizeColumn form);
    bool dateColumn() const { return options_.date; }
    void setDateColumn(bool on);
    bool counts() const { return options_.counts; }
    void setCounts(bool on);
    bool summary() const { return options_.summary; }
    void setSummary(bool on);
    bool oneFileSystem() const { return options_.oneFileSystem; }
    void setOneFileSystem(bool on);
    listing::LinkMode links() const { return options_.links; }
    void setLinks(listing::LinkMode mode);
    // What is left out besides the exclusions (listing::ListingOptions).
    bool ignoreCase() const { return options_.ignoreCase; }
    void setIgnoreCase(bool on);
    bool noHidden() const { return options_.noHidden; }
    void setNoHidden(bool on);
    bool gitignore() const { return options_.gitignore; }
    void setGitignore(bool on);

    // The order turned round, folders first, the file limit (0: none), the
    // date column's form.
    bool reverse() const { return options_.reverse; }
    void setReverse(bool on);
    bool foldersFirst() const { return options_.foldersFirst; }
    void setFoldersFirst(bool on);
    unsigned fileLimit() const { return options_.fileLimit; }
    void setFileLimit(unsigned limit);
    listing::TimeStyle timeStyle() const { return options_.timeStyle; }
    void setTimeStyle(listing::TimeStyle style);

    // Folder totals show in the size column: turning them on turns the
    // column on (bytes), turning the column off turns them off.
    listing::FolderTotals folderTotals() const { return options_.folderTotals; }
    void setFolderTotals(listing::FolderTotals totals);
    // Include patterns as one line, as the exclusions' (含める…).
    const std::vector<std::string>& includes() const { return options_.includes; }
    QString includeLine() const;
    void setIncludeLine(const QString& line);

    // The folder of the last listing, where the folder chooser opens and what
    // 再作成 lists; empty when there is none.
    QString lastFolder() const { return lastFolder_; }
    void setLastFolder(const QString& folder);

signals:
    // Any of the values above changed.
    void changed();
    // "拡張子を除く" changed; unlike the others it applies to a running
    // listing too, from its next line on. Emitted before changed().
    void stripExtensionsChanged(bool on);

private:
    listing::ListingOptions options_;
    QString spacesText_;
    QString lastFolder_;
};
