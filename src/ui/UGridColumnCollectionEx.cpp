/*
 * Growing or shrinking keeps the remaining columns; negative counts empty the list.
 */
#include "UGridColumnCollectionEx.h"

void TGridColumnCollectionEx::SetCount(int N, const TGridColumnItemEx& Model)
{
    if (N < 0)
        N = 0;
    FItems.resize(size_t(N), Model);
}
