/*
 * Holds the external functions as rows of data and hands the rows that suit the host to the
 * plug-in object. RegisterExternalFunctions walks the table from top to bottom, lets applies()
 * judge a row by the interface version and picks the shown or hidden registration by the row's
 * flag. One function may stand behind several numbers, and the number decides which localised
 * string gives the name, prototype and description. Adding a function therefore takes a row here
 * and a string under the same number. The walk itself keeps no state; accepted numbers are
 * collected in the plug-in object.
 */
#include "core/plugin/registration_table.h"

#include "core/plugin/debug_functions.h"
#include "core/scripting/javascript_functions.h"
#include "core/not_implemented.h"
#include "core/scripting/platform_functions.h"
#include "core/scripting/script_functions.h"
#include "core/scripting/script_step_functions.h"
#include "core/time_functions.h"
#include "core/version_functions.h"
#include "crypto/base64_functions.h"
#include "crypto/cipher_functions.h"
#include "crypto/digest_functions.h"
#include "crypto/password_functions.h"
#include "files/container_functions.h"
#include "files/file_content_functions.h"
#include "files/folder_functions.h"
#include "files/jpeg_functions.h"
#include "files/pdf_functions.h"
#include "files/text_file_functions.h"
#include "files/zip_functions.h"
#include "net/http_functions.h"
#include "net/mail_functions.h"
#include "net/transfer_settings_functions.h"
#include "json/json_functions.h"
#include "net/oauth_functions.h"
#include "text/regular_expression_functions.h"
#include "text/storage_functions.h"
#include "text/xml/schema_functions.h"
#include "text/value_list_functions.h"
#include "text/xml/xml_file_functions.h"
#include "text/xml/xslt_functions.h"

namespace {

// number, function, minimum and maximum arguments (a maximum of 0: exactly the minimum),
// shown in the host's function list, hosts it applies to.
const RegistrationRow kRegistrationTable[] = {
    {102, VL_Version, 0, 0, true},
    {103, VL_VersionAutoUpdate, 0, 0, true},
    {153, VL_GetLastError, 0, 0, true},
    {155, VL_GetLastError, 0, 0, true},
    {105, VL_ClipboardGetText, 1, 1, true},
    {106, VL_ClipboardSetText, 2, 2, true},
    {135, VL_ClipboardGetFile, 1, 2, true},
    {136, VL_ClipboardSetFile, 2, 2, true},
    {124, VL_OpenURL, 1, 1, true},
    {160, VL_PreferenceSet, 2, 3, true},
    {161, VL_Preference, 1, 2, true},
    {162, VL_Preference, 1, 2, true},
    {600, VL_EvaluateJavaScript, 1, 1, true},
    {150, VL_ScriptExecute, 1, 3, true},
    {137, VL_NotImplemented, 0, 0, true},
    {104, VL_NotImplemented, 0, 0, false},
    {112, VL_NotImplemented, 1, 2, false},
    {113, VL_NotImplemented, 1, 2, false},
    {230, VL_NotImplemented, 1, 3, false},
    {114, VL_NotImplemented, 3, 5, false},
    {125, VL_NotImplemented, 1, 1, false},
    {157, VL_NotImplemented, 2, 3, false},
    {158, VL_NotImplemented, 1, 2, false},
    {107, VL_FolderCreate, 1, 1, true},
    {108, VL_FileDelete, 1, 1, true},
    {109, VL_FileExists, 1, 1, true},
    {126, VL_FileSize, 1, 1, true},
    {127, VL_FileModificationTimestamp, 1, 1, true},
    {110, VL_FileReadText, 1, 4, true},
    {111, VL_FileWriteText, 2, 3, true},
    {140, VL_WriteTextFileToContainer_Deprecated, 2, 3, false},
    {117, VL_StripInvalidUTF16CharactersFromXMLFile, 1, 2, false},
    {176, VL_ExportFieldContents, 1, 2, true},
    {177, VL_FileImport, 1, 2, true},
    {178, VL_FilePatternCount, 2, 2, true},
    {118, VL_FileMove, 2, 2, true},
    {119, VL_FileCopy, 2, 2, true},
    {121, VL_FileListFolder, 1, 5, true},
    {3000, VL_NumericConstants, 0, 0, true},
    {3001, VL_NumericConstants, 0, 0, true},
    {3002, VL_NumericConstants, 0, 0, true},
    {115, VL_XSLTApply, 3, 3, true},
    {200, VL_XSLTApply, 2, 2, true},
    {201, VL_XPath, 2, 4, true},
    {202, VL_XPath, 2, 3, true},
    {210, VL_XMLStripNodes, 3, 3, false},
    {211, VL_XMLParse, 1, 1, true},
    {212, VL_SplitVLFileNodes, 1, 1, false},
    {213, VL_XMLValidate, 2, 2, true},
    {214, VL_XML_Canonical, 1, 1, true},
    {116, VL_ExtractScriptVariables, 1, 2, false},
    {1001, VL_NumericConstants, 0, 0, true},
    {1002, VL_NumericConstants, 0, 0, true},
    {1003, VL_NumericConstants, 0, 0, true},
    {1120, VL_NotImplemented, 1, 2, false},
    {151, VL_FileMakerSQL, 1, 4, true},
    {250, VL_ContainerIsCompressed, 1, 1, true},
    {251, VL_ContainerCompress, 1, 2, true},
    {252, VL_ContainerUncompress, 1, 2, true},
    {253, VL_ContainerListTypes, 1, 1, true},
    {254, VL_ContainerGetType, 2, 2, true},
    {260, VL_Gzip, 1, 2, true},
    {261, VL_UnGzip, 1, 2, true},
    {300, VL_JSONPath_Deprecated, 2, 2, false},
    {301, VL_JSON_Error_Description_Deprecated, 0, 0, false},
    {302, VL_JSON_ArraySize, 1, 2, true},
    {303, VL_JSON_Encode_Deprecated, 1, 3, false},
    {152, VL_HTTP_GET, 1, 4, true},
    {156, VL_HTTP_GET_File, 2, 4, true},
    {170, VL_Unzip, 1, 2, true},
    {171, VL_Zip, 1, 2, true},
    {172, VL_Base64_Decode_Deprecated, 1, 2, false},
    {173, VL_Base64_Encode_Deprecated, 1, 1, false},
    {174, VL_SetTextEncoding, 0, 1, true},
    {175, VL_Base64_Encode_Deprecated, 1, 1, false},
    {270, VL_JPEGRecompress, 1, 4, false},
    {271, VL_JPEGRecompress, 1, 3, true},
    {470, VL_Variable, 2, 2, true},
    {471, VL_Variable, 1, 1, true},
    {472, VL_Stack, 2, 2, true},
    {473, VL_Stack, 1, 1, true},
    {474, VL_Stack, 1, 1, true},
    {475, VL_Stack, 1, 1, true},
    {500, VL_Encrypt_AES, 2, 2, true},
    {501, VL_Decrypt_AES, 2, 2, true},
    {502, VL_SignatureGenerateRSA, 2, 5, true},
    {503, VL_SignatureVerifyRSA, 3, 4, true},
    {504, VL_CipherEncrypt, 3, 6, true},
    {505, VL_CipherDecrypt, 3, 6, true},
    {180, VL_HTTP_POST_PUT_PATCH, 2, 5, true},
    {184, VL_HTTP_DELETE, 1, 3, true},
    {185, VL_HTTP_POST_PUT_PATCH, 2, 4, true},
    {188, VL_HTTP_POST_PUT_PATCH, 2, 4, true},
    {181, VL_HTTP_ResponseCode, 0, 0, true},
    {182, VL_HTTP_ResponseHeaders, 0, 1, true},
    {183, VL_Net_Set_Header, 0, 2, true},
    {186, VL_HTTP_SetProxy, 1, 4, true},
    {187, VL_CurlSetOption, 0, 2, true},
    {190, VL_CurlTrace, 0, 0, true},
    {191, VL_FTP_Delete, 1, 3, true},
    {192, VL_HTTP_POST_PUT_PATCH, 2, 4, true},
    {154, VL_MessageDigest, 1, 3, true},
    {2001, VL_NumericConstants, 0, 0, true},
    {2002, VL_NumericConstants, 0, 0, true},
    {2004, VL_NumericConstants, 0, 0, true},
    {2006, VL_NumericConstants, 0, 0, true},
    {2007, VL_NumericConstants, 0, 0, true},
    {2008, VL_NumericConstants, 0, 0, true},
    {2009, VL_NumericConstants, 0, 0, true},
    {2010, VL_NumericConstants, 0, 0, true},
    {550, VL_HMAC_Deprecated, 2, 5, false},
    {134, VL_DebugInformation, 0, 0, true},
    {4001, VL_NumericConstants, 0, 0, true},
    {4002, VL_NumericConstants, 0, 0, true},
    {220, VL_TimeFunctions, 0, 0, true},
    {221, VL_TimeFunctions, 0, 0, true},
    {222, VL_TimeFunctions, 0, 0, true},
    {350, VL_ValuesUnique, 1, 2, true},
    {351, VL_ValuesFilterOut, 2, 3, true},
    {352, VL_ValuesContainsDuplicates, 1, 2, true},
    {353, VL_ValuesSort, 1, 3, true},
    {354, VL_ValuesTimesDuplicated, 2, 2, true},
    {355, VL_ValuesTrim, 1, 1, true},
    {189, VL_FTP_Upload, 2, 4, true},
    {400, VL_SMTPServer, 1, 4, true},
    {401, VL_SMTPSend, 4, 9, true},
    {402, VL_SMTPAddAttachment, 0, 2, true},
    {403, VL_Net_Set_Header, 0, 2, true},
    {330, VL_XeroSetTokens_Deprecated, 2, 2, false},
    {331, VL_XeroGenerateKeys_Deprecated, 1, 7, false},
    {650, VL_ArraySetFromValueList, 1, 2, true},
    {651, VL_ArrayGetSize, 1, 1, true},
    {652, VL_ArrayGetValue, 2, 2, true},
    {653, VL_ArrayDelete, 1, 1, true},
    {654, VL_ArrayFind, 2, 2, true},
    {655, VL_ArrayChangeValue, 3, 3, true},
    {700, VL_ConvertContainer, 1, 4, true},
    {750, VL_PDFAppend, 2, 3, true},
    {751, VL_PDFPageCount, 1, 1, true},
    {752, VL_PDFGetPages, 3, 4, true},
    {850, VL_ScriptStepInstall, 5, 5, true, HostNeed::kScriptSteps},
    {851, VL_ScriptStepRemove, 1, 1, true, HostNeed::kScriptSteps},
    {852, VL_ScriptStepPerform, 1, 1, true, HostNeed::kScriptSteps},
    {850, VL_NotImplemented, 5, 5, false, HostNeed::kNoScriptSteps},
    {851, VL_NotImplemented, 1, 1, false, HostNeed::kNoScriptSteps},
    {852, VL_NotImplemented, 1, 1, false, HostNeed::kNoScriptSteps},
    {800, VL_XOR, 2, 2, true},
    {240, VL_RegularExpression, 2, 4, true},
    {159, VL_Pause, 1, 1, true},
    {900, VL_VectorDotProduct, 2, 2, true},
    {901, VL_Vector_EuclideanDistance, 2, 2, true},
    {950, VL_GetMachineName, 0, 0, true},
    {321, VL_OAuthRequestAccessToken_Deprecated, 3, 5, false},
};

// Decides whether a row is meant for a host of this interface version. The two script-step needs
// are exact opposites around kScriptStepInterfaceVersion, so of the paired rows for 850, 851 and
// 852 one of each pair applies: at 57 number 850 is served by VL_ScriptStepInstall, at 56 by
// VL_NotImplemented. A changed comparison in one case has to be mirrored in the other, or a number
// would be offered twice or not at all.
bool applies(const RegistrationRow& row, int16_t interface_version) {
  switch (row.need) {
    case HostNeed::kScriptSteps:
      return interface_version >= kScriptStepInterfaceVersion;
    // An older host still gets 850 to 852, bound to VL_NotImplemented with the same argument
    // counts and registered as hidden.
    case HostNeed::kNoScriptSteps:
      return interface_version < kScriptStepInterfaceVersion;
    // kAny, the default for a row that names no need, lands here and suits every version. A new
    // HostNeed value without a case of its own would land here too and be registered everywhere.
    default:
      return true;
  }
}

}  // namespace

// The span looks straight into the static table, so it stays valid for the whole run and costs no
// copy. It carries the rows for every kind of host, unfiltered: 850, 851 and 852 appear twice
// each, and a search by number alone meets the script-step row first. What the host really
// accepted is in registered_numbers() of the plug-in object.
std::span<const RegistrationRow> RegistrationTable() { return kRegistrationTable; }

// The plug-in object has to live as long as the functions are in use, since its destructor
// unregisters them. interface_version only selects rows here; whether a description goes along is
// settled in RegisterPluginFunction, which compares HostInterfaceVersion() with 56. A host at 55
// thus gets neither descriptions nor script steps, one at 56 gets descriptions only, and one at 57
// gets both.
void RegisterExternalFunctions(VLFileMakerPlugin& plugin, int16_t interface_version) {
  for (const RegistrationRow& row : kRegistrationTable) {
    // Skipping happens before a string is loaded or the host is called, so a row for other hosts
    // leaves no trace. Without this test the second row for 850 would be offered under a number
    // already offered by the first.
    if (!applies(row, interface_version)) continue;
    // The returned code is not looked at: a number the host turns down is simply absent from
    // registered_, and the loop goes on. An exception does leave the loop, so later rows stay
    // unregistered, while the numbers accepted before it remain listed for the destructor.
    if (row.shown)
      plugin.RegisterFunction(row.number, row.function, row.min, row.max);
    else
      plugin.RegisterHiddenFunction(row.number, row.function, row.min, row.max);
  }
}
