#pragma once

#include "app/wizard/syn_scanner_lexer.h"

namespace kvt {

// Colours the importer configuration text: section headers, keys, ";" comments, numbers.
class TSynKVTIMPCFGLogSyn : public TSynScannerLexer {
 public:
  explicit TSynKVTIMPCFGLogSyn(QObject* parent = nullptr) : TSynScannerLexer(KVTIMPConfigTables(), parent) {}
  const char* language() const override { return "KVTIMP config"; }
};

}  // namespace kvt
