// Generated documents for the benchmarks: a photograph-like JPEG and a PDF of many pages.
#pragma once

#include <turbojpeg.h>

#include <podofo/podofo.h>

#include <random>
#include <string>
#include <vector>

namespace bench_documents {

// Smooth gradients with noise, encoded at quality 90 with 4:2:0 subsampling.
inline std::string photo_jpeg(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  std::mt19937 random(3);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned noise = random() % 24;
      pixels[at++] = static_cast<unsigned char>((x * 200 / width + noise) & 0xff);
      pixels[at++] = static_cast<unsigned char>((y * 200 / height + noise) & 0xff);
      pixels[at++] = static_cast<unsigned char>(((x ^ y) / 64 * 16 + noise) & 0xff);
    }
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
  std::string bytes(reinterpret_cast<char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(handle);
  return bytes;
}

// Every page with its own text and content stream, one shared font.
inline void write_pdf(const std::string& path, int pages) {
  PoDoFo::PdfError::EnableDebug(false);
  PoDoFo::PdfError::EnableLogging(false);
  PoDoFo::PdfMemDocument document;
  PoDoFo::PdfFont* font = document.CreateFont("Helvetica");
  for (int i = 0; i < pages; ++i) {
    PoDoFo::PdfPage* page = document.CreatePage(PoDoFo::PdfRect(0, 0, 595, 842));
    PoDoFo::PdfPainter painter;
    painter.SetPage(page);
    painter.SetFont(font);
    for (int line = 0; line < 20; ++line)
      painter.DrawText(40, 800 - 30 * line,
                       PoDoFo::PdfString(("page " + std::to_string(i + 1) + " line " + std::to_string(line)).c_str()));
    painter.FinishPage();
  }
  document.Write(path.c_str());
}

}  // namespace bench_documents
