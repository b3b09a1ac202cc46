/*
 * Chooses between a parameter's raw bytes and its hex text by first asking whether it holds binary
 * data.
 */
#include "crypto/crypto_parameters.h"

#include "core/containers.h"
#include "core/parameters.h"
#include "crypto/hex.h"

std::vector<unsigned char> HexOrContainer(const fmx::DataVect& parameters, uint32_t i) {
  if (BinaryDataAvailable(parameters, i)) return ParameterAsVectorUnsignedChar(parameters, i);
  return hex_decode(ParameterAsUTF8String(parameters, i));
}
