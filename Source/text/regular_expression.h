// Perl-compatible find and replace over one text or over each of its lines.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "text/compiled_expression.h"

// The expression compiled with the options text's letters i, m, s and x (any case; other
// characters are ignored), its time budget set for text_bytes of text. An expression that
// does not compile raises VLPlugin_Exception -1.
CompiledExpression CompileRegularExpression(const std::string& expression,
                                            const std::string& options,
                                            std::size_t text_bytes = 0);

// Substitute: the text with the first match (every match with the letter g) replaced, empty
// matches never replaced, $n standing for group n. Otherwise: the first match, or empty text.
// A matching failure of the engine (its match limit, the call's time budget) raises
// VLPlugin_Exception -1.
std::string ApplyRegularExpression(std::string text, const CompiledExpression& expression,
                                   const std::string& options, const std::string& replacement,
                                   bool substitute);

// The whole call: one result, or with a lower-case "v" in the options one result per line
// of the text (lines cut at "\r", empty ones kept), joined with "\r". The expression is
// compiled once; the text's bytes are scratch while it is replaced.
std::string RegularExpressionResult(std::span<char> text, const std::string& expression,
                                    const std::string& options, const std::string& replacement,
                                    bool substitute);
std::string RegularExpressionResult(std::string text, const std::string& expression,
                                    const std::string& options, const std::string& replacement,
                                    bool substitute);
