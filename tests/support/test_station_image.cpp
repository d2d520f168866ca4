// The test station's image transfer, for the tests that link the image library.
#include "image_transfer.h"
#include "test_station.h"

namespace nobrel::test {

BOOL TestStation::RetrieveImage(int nImage, ImageTransferOutcome* pOutcome)
{
    return ::RetrieveImage(*m_pCore, m_hWnd, nImage, m_pImageListener, pOutcome);
}

} // namespace nobrel::test
