/*
 * Sets all six time points from one reading of the clock.
 */
#include "FileSearchCriteria.h"

FileSearchCriteria::FileSearchCriteria()
{
    const QDateTime now = QDateTime::currentDateTime();
    createdFrom = createdTo = modifiedFrom = modifiedTo = accessedFrom = accessedTo = now;
}
