// The date sheets' end as their opener takes it.
#include "InfoWindow/DateSheet.h"

void DateSheet::beginSheet(QWidget* parent, SheetEnded ended) {
    Sheet::beginSheet(parent, [ended = std::move(ended)](int) {
        if (ended) {
            ended();
        }
    });
}
