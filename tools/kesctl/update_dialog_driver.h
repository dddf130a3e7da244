#pragma once
// kesctl update dialog: the update dialog's controller driven through its phases as a person
// at the dialog would press it, each phase printed as it is entered.
#include <QCoroTask>
#include <QString>

namespace kesctl {

struct DialogChoices {
    bool later = false; // an offered update is put off ("稍后") instead of installed
};

// Yields the exit code: 0 when the dialog ends as latest, put off or launched; 1 when failed.
QCoro::Task<int> driveUpdateDialog(DialogChoices choices);

} // namespace kesctl
