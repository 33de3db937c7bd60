// A PDF of one small page, opened and drawn by the window's pdf.js as soon as its worker has
// started at the window's first idle moment: the first time pdf.js reads a document, lays out a
// font and draws a page it compiles that code and builds its tables (glyph names, the standard
// fonts' metrics). Measured on the desktop, laying out Helvetica for the first PDF's page 1 took
// the worker 22 to 91 ms, and 2 to 3 ms after this page (in Chromium 23 to 27 ms before).
// The page: two lines in Helvetica (not embedded, WinAnsi) and a picture of 16 × 12 pixels, both
// deflated, as e2e/pdf-fixture.mjs writes them (buildPdf with a 200 × 120 page).

/** The page's PDF, in Base64. */
export const WARM_UP_PDF =
  "JVBERi0xLjcKJeLjz9MKMSAwIG9iago8PCAvVHlwZSAvQ2F0YWxvZyAvUGFnZXMgMiAwIFIgPj4KZW5kb2JqCjIgMCBvYmoKPDwg" +
  "L1R5cGUgL1BhZ2VzIC9LaWRzIFs1IDAgUl0gL0NvdW50IDEgPj4KZW5kb2JqCjMgMCBvYmoKPDwgL1R5cGUgL0ZvbnQgL1N1YnR5" +
  "cGUgL1R5cGUxIC9CYXNlRm9udCAvSGVsdmV0aWNhIC9FbmNvZGluZyAvV2luQW5zaUVuY29kaW5nID4+CmVuZG9iago0IDAgb2Jq" +
  "Cjw8IC9UeXBlIC9YT2JqZWN0IC9TdWJ0eXBlIC9JbWFnZSAvV2lkdGggMTYgL0hlaWdodCAxMiAvQ29sb3JTcGFjZSAvRGV2aWNl" +
  "UkdCIC9CaXRzUGVyQ29tcG9uZW50IDggL0ZpbHRlciAvRmxhdGVEZWNvZGUgL0xlbmd0aCA1MzAgPj4Kc3RyZWFtCngBBcFRaEhR" +
  "GADgf82Ule4D50Gt3QetONLlxYMHP9ZoyU7bnI2iu7UnR7kv4wH1z1gycsNZlLgme9gp3ZSsNTqJQlPXdFpY6+LBOivdB5aWhu8D" +
  "6AugNoT9EbQiTAv4GUNzAqsIghREBjU51Fu4UMBwCdMVCGATAfsdsocRG0Q2JVh7zHoTNkuMpexgxkZzNmPZn4ItlExXrA/4+4B3" +
  "hnw+4veQfxS8JeZ3Ev6Z+FjKs4x35fy65SMFXyz5hor3AH4N8HSIoxG+RBwQSDE2J9hN+CTFrRnuzbHf4v0Cx0s8V2EdyH2BHAhl" +
  "VyQbUP4Sck8sjyfyG8l3qfybSZ/LXVaeKGR3KdsquRrU5UA9DdVQpBSqT0IVsTqUqEZSs6laylRPrhat2l2os6UaqNRtoNmAxkN6" +
  "FNE2pFpBV2IaS6iNaGdKFzP6ktN2SxMFrSnpTUV1oK8GekeoRyI9iPq80Btj3ZToFtL/Ur0u02dyPWf120IPl3qu0q/ATAamMTRH" +
  "I3MXTYcwl2LzPDGtZGRqbmVmKDf11twozOHS/KjMM7B5YOdDayJ7Em2NsHFslxN7k2xDajGza3P72NrvhZ0qLVR2PbihwD0I3ZbI" +
  "vUZ3TLgDsXuRuF5yM6mrMpflbpN1nYUbKN1K5T6Abwq8D3175I+gvyb8qdgvJX6F/EjqN2d+LPcL1ncUvr/0y5Wf/A9ahRMRCmVu" +
  "ZHN0cmVhbQplbmRvYmoKNSAwIG9iago8PCAvVHlwZSAvUGFnZSAvUGFyZW50IDIgMCBSIC9NZWRpYUJveCBbMCAwIDIwMCAxMjBd" +
  "IC9SZXNvdXJjZXMgPDwgL0ZvbnQgPDwgL0YxIDMgMCBSID4+IC9YT2JqZWN0IDw8IC9JbTAgNCAwIFIgPj4gPj4gL0NvbnRlbnRz" +
  "IDYgMCBSID4+CmVuZG9iago2IDAgb2JqCjw8IC9MZW5ndGggMTU4IC9GaWx0ZXIgL0ZsYXRlRGVjb2RlID4+CnN0cmVhbQp4nDXO" +
  "OQ6CQABA0Z5TfDu0kAHZbI2amFhoMhcQGPZxBGXR0xsLu9+85O8kztHF9ZE5bow8E3n4MTKzbFkquqFKG5LeTHdyM1MP+vHEjKrn" +
  "VSra2+dNZgqE6238IIzi7XqJrJEry77c0gb9JjEzU/UqyatRkZmPutNW3WB66qF4Lv7gIK2OIEQg8L21EL+XTfiLVOOctGBvuFpf" +
  "kLYyzgplbmRzdHJlYW0KZW5kb2JqCnhyZWYKMCA3CjAwMDAwMDAwMDAgNjU1MzUgZiAKMDAwMDAwMDAxNSAwMDAwMCBuIAowMDAw" +
  "MDAwMDY0IDAwMDAwIG4gCjAwMDAwMDAxMjEgMDAwMDAgbiAKMDAwMDAwMDIxOCAwMDAwMCBuIAowMDAwMDAwOTE1IDAwMDAwIG4g" +
  "CjAwMDAwMDEwNjcgMDAwMDAgbiAKdHJhaWxlcgo8PCAvU2l6ZSA3IC9Sb290IDEgMCBSID4+CnN0YXJ0eHJlZgoxMjk3CiUlRU9G" +
  "Cg==";
