#include "UnitWebDAQ.h"

#include <QLineEdit>

#include "DateTime.h"
#include "Memo.h"
#include "TextFile.h"

void TForm1::ButtonSaveClick(QObject* /*Sender*/) {
    const std::string fileName =
        EditExperiment->text().toStdString() + " " + FormatDateTime("YYYY-MM-DD_hh-mm", Now()) + ".csv";
    SaveTextToFile(fileName, Memo1->Text().toStdString());
}
