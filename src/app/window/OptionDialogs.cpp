#include "OptionDialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>

#include <climits>

std::optional<ExcludeAnswer> askExcludeLine(QWidget* parent, const ExcludeAnswer& current)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ExcludeDialog"));
    dialog.setWindowTitle(QStringLiteral("除外"));
    dialog.setLabelText(QStringLiteral(
        "一覧に入れない名前を「;」で区切って入力してください（* ? [ ] が使えます）。\n"
        "例: .git;node_modules;*.tmp\n"
        "次の一覧から有効になります。"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(current.line);
    // The input dialog lays out its label, line and buttons in one box,
    // made when its size is first asked; the check box goes in above the
    // buttons.
    (void)dialog.sizeHint();
    auto* ignoreCase = new QCheckBox(QStringLiteral("大文字と小文字を区別しない"), &dialog);
    ignoreCase->setObjectName(QStringLiteral("ignoreCaseBox"));
    ignoreCase->setChecked(current.ignoreCase);
    auto* box = qobject_cast<QBoxLayout*>(dialog.layout());
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (box && buttons && box->indexOf(buttons) >= 0)
        box->insertWidget(box->indexOf(buttons), ignoreCase);
    else if (box)
        box->addWidget(ignoreCase);
    dialog.resize(480, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return ExcludeAnswer{dialog.textValue(), ignoreCase->isChecked()};
}

std::optional<QString> askIncludeLine(QWidget* parent, const QString& current)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("IncludeDialog"));
    dialog.setWindowTitle(QStringLiteral("含める"));
    dialog.setLabelText(QStringLiteral(
        "一覧に入れるファイルの名前を「;」で区切って入力してください（* ? [ ] が使えます）。\n"
        "合うファイルのないフォルダーは一覧に入りません。空なら、すべてを入れます。\n"
        "例: *.pdf;*.xlsx\n"
        "次の一覧から有効になります。"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(current);
    dialog.resize(480, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

namespace {

// A whole number from 0 up (0: no limit) in a dialog of its own.
std::optional<unsigned> askCount(QWidget* parent, const QString& objectName, const QString& title,
                                 const QString& label, unsigned current)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(0, INT_MAX);
    dialog.setIntValue(current > unsigned(INT_MAX) ? INT_MAX : int(current));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return unsigned(dialog.intValue());
}

} // namespace

std::optional<unsigned> askDepthLimit(QWidget* parent, unsigned current)
{
    return askCount(parent, QStringLiteral("DepthDialog"), QStringLiteral("深さの上限"),
                    QStringLiteral("一覧にするフォルダーの階層の数（0 は上限なし）。\n"
                                   "上限の階層にあるフォルダーは一覧に入りますが、その中は入りません。\n"
                                   "次の一覧から有効になります。"),
                    current);
}

std::optional<unsigned> askFileLimit(QWidget* parent, unsigned current)
{
    return askCount(parent, QStringLiteral("FileLimitDialog"), QStringLiteral("項目数の上限"),
                    QStringLiteral("フォルダーの中の項目の数がこれより多いと、中身の代わりに\n"
                                   "「…（N 件、省略）」の一行を書きます（0 は上限なし）。"),
                    current);
}
