// Ramulet: writes an indented tree listing of a folder.

#include "HeapTuning.h"
#include "RamuletApplication.h"
#include "SkyStyle.h"
#include "Unit1.h"

int main(int argc, char* argv[])
{
    tuneHeapForListings();
    // Every size and position is designed at 96 DPI; Qt scales them to the
    // screen the window is on.
    RamuletApplication app(argc, argv);
    applyStyle(app, QStringLiteral("Sky"));

    TForm1 form;
    Form1 = &form;
    form.show();
    const int result = app.exec();
    Form1 = nullptr;
    return result;
}
