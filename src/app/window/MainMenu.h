#pragma once
// The menu bar above the designed client area: the two commands and a few
// more under ファイル, the text box's copy commands, find and the caret
// line's path under 編集, the listing
// options and 再作成 under 表示, and バージョン情報 under ヘルプ.
//
// The window connects its commands to the items that run them (the actions
// below); the edit commands act on the text box, the listing options on the
// window's options, and the window tells the menu what may be chosen.

#include <QMenuBar>

class QAction;
class QActionGroup;
class QMenu;
class QsciScintilla;
class WindowOptions;

class MainMenu : public QMenuBar {
    Q_OBJECT

public:
    // options and textBox outlive the menu; parent is the window.
    MainMenu(WindowOptions& options, QsciScintilla* textBox, QWidget* parent);

    // 中止 only while a listing runs (Esc in the text box with it).
    void setListing(bool running);
    // 再作成 only while there is a folder to list again.
    void setCanRelist(bool can);
    // エクスポート… only while there is a folder listed to export.
    void setCanExport(bool can);
    // パスをコピー and フォルダーを開く only while the caret's line has a path.
    void setHasPath(bool has);
    // 等幅フォント checked as the box draws; where its family is missing
    // the item is off, greyed out and says so, whatever is wished.
    void showMonospace(bool drawn, bool available);

    // ファイル(F)
    QMenu* fileMenu = nullptr;
    QAction* chooseFolderAction = nullptr; // フォルダー選択… Ctrl+O
    QAction* saveAction = nullptr;         // 保存… Ctrl+S
    QAction* exportAction = nullptr;       // エクスポート…
    QAction* compareAction = nullptr;      // 比較…
    QAction* cancelAction = nullptr;       // 中止 Esc
    QAction* quitAction = nullptr;         // 終了 Ctrl+Q
    // 編集(E)
    QMenu* editMenu = nullptr;
    QAction* undoAction = nullptr;  // 元に戻す Ctrl+Z
    QAction* redoAction = nullptr;  // やり直し Ctrl+Y, Ctrl+Shift+Z
    QAction* cutAction = nullptr;   // 切り取り Ctrl+X
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr; // 貼り付け Ctrl+V
    QAction* selectAllAction = nullptr;
    QAction* copyAllAction = nullptr;
    QAction* findAction = nullptr;         // 検索… Ctrl+F
    QAction* findNextAction = nullptr;     // 次を検索 F3
    QAction* findPreviousAction = nullptr; // 前を検索 Shift+F3
    QAction* copyPathAction = nullptr;     // パスをコピー Ctrl+Shift+C
    QAction* openFolderAction = nullptr;   // フォルダーを開く
    // 表示(V)
    QMenu* viewMenu = nullptr;
    QMenu* orderMenu = nullptr;
    QAction* enumerationOrderAction = nullptr; // 列挙順
    QAction* nameOrderAction = nullptr;        // 名前順
    QAction* sizeOrderAction = nullptr;        // サイズ順
    QAction* dateOrderAction = nullptr;        // 更新日時順
    QAction* reverseAction = nullptr;          // 逆順 (checkable)
    QAction* foldersFirstAction = nullptr;     // フォルダーを先に (checkable)
    QAction* fileLimitAction = nullptr;        // 項目数の上限…
    QMenu* timeStyleMenu = nullptr;            // 日時の形 ▸
    QAction* minuteTimeAction = nullptr;       // 分まで
    QAction* secondTimeAction = nullptr;       // 秒まで
    QAction* isoTimeAction = nullptr;          // ISO 8601
    QAction* excludesAction = nullptr;         // 除外…
    QAction* depthAction = nullptr;            // 深さの上限…
    // What a line shows besides the name; checkable, off by default.
    QAction* markFoldersAction = nullptr; // フォルダー名に「/」を付ける
    QAction* treeLinesAction = nullptr;   // 罫線で字下げ
    QMenu* sizeMenu = nullptr;            // サイズ欄 ▸
    QAction* noSizeAction = nullptr;      // なし
    QAction* bytesSizeAction = nullptr;   // バイト
    QAction* shortSizeAction = nullptr;   // KB・MB
    QAction* dateAction = nullptr;        // 更新日時欄
    QAction* countsAction = nullptr;      // フォルダー内の数
    QAction* summaryAction = nullptr;     // 最後に合計の行
    QAction* oneFileSystemAction = nullptr; // 同じファイルシステムだけ
    QMenu* linksMenu = nullptr;             // リンク ▸
    QAction* followLinksAction = nullptr;   // 入る
    QAction* linksOnceAction = nullptr;     // 一度だけ入る
    QAction* showLinksAction = nullptr;     // 入らない
    QAction* noHiddenAction = nullptr;      // 隠しファイルを除く
    QAction* gitignoreAction = nullptr;     // .gitignore を守る
    QAction* includesAction = nullptr;       // 含める…
    QMenu* totalsMenu = nullptr;             // フォルダーの合計サイズ ▸
    QAction* noTotalsAction = nullptr;       // なし
    QAction* apparentTotalsAction = nullptr; // ファイルのサイズ
    QAction* diskTotalsAction = nullptr;     // ディスク上のサイズ
    QAction* relistAction = nullptr;           // 再作成 F5
    // How the box draws, not what it lists: checkable, off by default.
    QAction* monospaceAction = nullptr; // 等幅フォント
    // ヘルプ(H)
    QMenu* helpMenu = nullptr;
    QAction* aboutAction = nullptr; // バージョン情報

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, const QString& name, const QString& text,
                        const QKeySequence& shortcut = {});
    // The order checked, and the current values in the items' texts.
    void showOptions();
    // 元に戻す, やり直し, 切り取り and 貼り付け as the text box allows them.
    void showEditState();
    void editExcludes();
    void editDepthLimit();
    void editFileLimit();

    WindowOptions& options_;
    QsciScintilla* textBox_;
    QAction* addToggle(QMenu* menu, const QString& name, const QString& text, void (WindowOptions::*set)(bool));

    QActionGroup* orderGroup_ = nullptr;
    QActionGroup* sizeGroup_ = nullptr;
    QActionGroup* linksGroup_ = nullptr;
    QActionGroup* timeStyleGroup_ = nullptr;
    QActionGroup* totalsGroup_ = nullptr;
};

// The text of バージョン情報: the program's name and version, and the Qt and
// QScintilla versions it runs with.
QString aboutText();
