#pragma once
// The main window: the option row with the two command buttons above the
// text box that shows the listing.

#include "SaveDialog.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QFrame;
class QPushButton;
class QRadioButton;
class ListingFeed;
class ListingMemo;
class SpinEdit;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, in the designed order. The window owns them.
    QFrame* Panel1 = nullptr;
    ListingMemo* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    SpinEdit* SpinEdit1 = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    SaveDialog SaveDialog1;
    QCheckBox* DirOnly = nullptr;

    // Designed client size, in pixels at 96 DPI.
    static constexpr int kClientWidth = 737;
    static constexpr int kClientHeight = 533;
    static constexpr int kPanelHeight = 57;

public slots:
    // "フォルダー選択": starts a listing.
    void Button1Click();
    // "保存": saves the listing.
    void Button3Click();

protected:
    // Asks the user for a folder, starting from path; on confirm writes the
    // choice into path and returns true.
    virtual bool chooseFolder(QString& path);
    // Asks the user for the file to save to, offering path (the last
    // confirmed choice); on confirm writes the choice into path and returns
    // true.
    virtual bool chooseSaveFile(QString& path);

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOut();
    void fitCaptions();

    // The settings of the current listing. The walk gets its own copies when
    // it starts, so a new start may rewrite these at any time.
    QString APath;
    QString Aspace;
    int32_t index = 0;

    // Runs one walk at a time and brings its lines into Memo1; destroyed with
    // the window, which stops the walk first.
    ListingFeed* feed_ = nullptr;

    bool placed_ = false;
};

// The main window, created at start-up.
extern TForm1* Form1;

// Where a window of frameSize goes when first shown: centred on the desktop
// that all screens form together, but never left of or above its top-left
// corner.
QPoint centredOnDesktop(const QRect& desktop, const QSize& frameSize);
