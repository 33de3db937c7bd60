// A PDF of one small page, opened and drawn by the window's pdf.js as soon as its worker has
// started at the window's first idle moment: the first time pdf.js reads a document, lays out a
// font and draws a page it compiles that code and builds its tables (glyph names, the standard
// fonts' metrics). Measured on the desktop, laying out Helvetica for the first PDF's page 1 took
// the worker 22 to 91 ms, and 2 to 3 ms after this page (in Chromium 23 to 27 ms before).
// The page: two lines in Helvetica (not embedded, WinAnsi) and a picture of 2,049 × 2 pixels (a
// gradient), both deflated, as e2e/pdf-fixture.mjs writes them (buildPdf with a 200 × 120 page).
// The picture is wider than the first size pdf.js trusts a canvas with, so where pictures are
// made into bitmaps in the worker (Chromium) it measures the engine's widest canvas on this page,
// by making canvases up to 32,768 pixels wide, rather than at the first large picture of a file
// (50 to 100 ms before page 1 of a file with a 3000 × 2000 picture could be drawn).

/** The page's PDF, in Base64. */
export const WARM_UP_PDF =
  "JVBERi0xLjcKJeLjz9MKMSAwIG9iago8PCAvVHlwZSAvQ2F0YWxvZyAvUGFnZXMgMiAwIFIgPj4KZW5kb2JqCjIgMCBvYmoKPDwg" +
  "L1R5cGUgL1BhZ2VzIC9LaWRzIFs1IDAgUl0gL0NvdW50IDEgPj4KZW5kb2JqCjMgMCBvYmoKPDwgL1R5cGUgL0ZvbnQgL1N1YnR5" +
  "cGUgL1R5cGUxIC9CYXNlRm9udCAvSGVsdmV0aWNhIC9FbmNvZGluZyAvV2luQW5zaUVuY29kaW5nID4+CmVuZG9iago0IDAgb2Jq" +
  "Cjw8IC9UeXBlIC9YT2JqZWN0IC9TdWJ0eXBlIC9JbWFnZSAvV2lkdGggMjA0OSAvSGVpZ2h0IDIgL0NvbG9yU3BhY2UgL0Rldmlj" +
  "ZVJHQiAvQml0c1BlckNvbXBvbmVudCA4IC9GaWx0ZXIgL0ZsYXRlRGVjb2RlIC9MZW5ndGggMTk5NCA+PgpzdHJlYW0KeAF12udb" +
  "CAoUx3ErGZHIHqFCkU0yoyIjQoXI3nuUPSsasrfCT2ZRRsloGEXZe48iu0LZ+z73uW+/9zyfV+dP+J6TL5/ykfz5hQoUECpYUKhQ" +
  "ISEDA6HChYUMDYWKFBEqWlSoWDGh4sWFjIyESpQQKllSyNhYqFQpIRMTodKlhcqUETI1FSpbVqhcOaHy5YUqVBCqWFGoUiWhypWF" +
  "qlQRqlpVqFo1ITMzoerVhWrUEKpZU8jcXMjCQsjSUqhWLaHatYXq1BGyshKythaqW1eoXj0hGxuh+vWFGjQQathQqFEjocaNhZo0" +
  "EWraVKhZM6HmzYVsbYVatBCysxNq2VKoVSuh1q2F2rQRattWqF07IXt7ofbthTp0EHJwEHJ0FHJyEurYUahTJyFnZ6HOnYW6dBHq" +
  "2lWoWzchFxeh7t2FevQQcnUV6tlTqFcvod69hdzchNzdhTw8hPr0EerbV6hfPyFPT6H+/YUGDBDy8hIaOFBo0CChwYOFhgwRGjpU" +
  "aNgwoeHDhUaMEBo5UmjUKKHRo4XGjBEaO1Zo3Dih8eOFJkwQmjhRaNIkocmThaZMEZo6VWjaNCFvbyEfH6Hp04VmzBCaOVNo1iyh" +
  "2bOF5swRmjtXaN48ofnzhRYsEFq4UGjRIiFfXyE/PyF/f6HFi4WWLBEKCBAKDBQKChIKDhZaulQoJERo2TKh5cuFVqwQWrlSaNUq" +
  "odWrhdasEVq7VmjdOqH164U2bBDauFFo0yahzZuFQkOFwsKEtmwR2rpVaNs2If3PbN8uFB4utGOH0M6dQrt2Ce3eLbRnj9DevUIR" +
  "EUKRkUL79gnt3y8UFSUUHS104IDQwYNChw4JHT4sFBMjFBsrdOSIUFyc0NGjQseOCR0/LnTihFB8vFBCglBiolBSktDJk0KnTgmd" +
  "Pi105oxQcrJQSorQ2bNC584JpaYKpaUJnT8vdOGC0MWLQpcuCV2+LHTlitDVq0LXrgldvy5044bQzZtCt24J3b4tdOeO0N27Qvfu" +
  "Cd2/L/TggdDDh0KPHgk9fiz05IlQerpQRobQ06dCz54JZWYKPX8u9OKF0MuXQq9eCb1+LfTmjdDbt0JZWULZ2UI5OULv3gm9fy/0" +
  "4YNQbq5QXp7Qx49Cnz4Jff4s9OWL0NevQt++CX3/LvTjh9DPn0K/fgn9/i3054/Q379CGP//W2L/z5+f+3+BAtz/Cxbk/l+oEPd/" +
  "AwPu/4ULc/83NOT+X6QI9/+iRbn/FyvG/b94ce7/Rkbc/0uU4P5fsiT3f2Nj7v+lSnH/NzHh/l+6NPf/MmW4/5uacv8vW5b7f7ly" +
  "3P/Ll+f+X6EC9/+KFbn/V6rE/b9yZe7/Vapw/69alft/tWrc/83MuP9Xr879v0YN7v81a3L/Nzfn/m9hwf3f0pL7f61a3P9r1+b+" +
  "X6cO938rK+7/1tbc/+vW5f5frx73fxsb7v/163P/b9CA+3/Dhtz/GzXi/t+4Mff/Jk24/zdtyv2/WTPu/82bc/+3teX+36IF9387" +
  "O+7/LVty/2/Vivt/69bc/9u04f7fti33/3btuP/b23P/b9+e+3+HDtz/HRy4/zs6cv93cuL+37Ej9/9Onbj/Oztz/+/cmft/ly7c" +
  "/7t25f7frRv3fxcX7v/du3P/79GD+7+rK/f/nj25//fqxf2/d2/u/25u3P/d3bn/e3hw/+/Th/t/377c//v14/7v6cn9v39/7v8D" +
  "BnD/9/Li/j9wIPf/QYO4/w8ezP1/yBDu/0OHcv8fNoz7//Dh3P9HjOD+P3Ik9/9Ro7j/jx7N/X/MGO7/Y8dy/x83jvv/+PHc/ydM" +
  "4P4/cSL3/0mTuP9Pnsz9f8oU7v9Tp3L/nzaN+7+3N/d/Hx/u/9Onc/+fMYP7/8yZ3P9nzeL+P3s29/85c7j/z53L/X/ePO7/8+dz" +
  "/1+wgPv/woXc/xct4v7v68v938+P+7+/P/f/xYu5/y9Zwv0/IID7f2Ag9/+gIO7/wcHc/5cu5f4fEsL9f9ky7v/Ll3P/X7GC+//K" +
  "ldz/V63i/r96Nff/NWu4/69dy/1/3Tru/+vXc//fsIH7/8aN3P83beL+v3kz9//QUO7/YWHc/7ds4f6/dSv3/23b/ucAIO7/27dz" +
  "/w8P5/6/Ywf3/507uf/v2sX9f/du7v979nD/37uX+39EBPf/yEju//v2cf/fv5/7f1QU9//oaO7/Bw5w/z94kPv/oUPc/w8f5v4f" +
  "E8P9PzaW+/+RI9z/4+K4/x89yv3/2DHu/8ePc/8/cYL7f3w89/+EBO7/iYnc/5OSuP+fPMn9/9Qp7v+nT3P/P3OG+39yMvf/lBTu" +
  "/2fPcv8/d477f2oq9/+0NO7/589z/79wgfv/xYvc/y9d4v5/+TL3/ytXuP9fvcr9/9o17v/Xr3P/v3GD+//Nm9z/b93i/n/7Nvf/" +
  "O3e4/9+9y/3/3j3u//fvc/9/8ID7/8OH3P8fPeL+//gx9/8nT7j/p6dz/8/I4P7/9Cn3/2fPuP9nZnL/f/6c+/+LF9z/X77k/v/q" +
  "Fff/16+5/795w/3/7Vvu/1lZ3P+zs7n/5+Rw/3/3jvv/+/fc/z984P6fm8v9Py+P+//Hj9z/P33i/v/5M/f/L1+4/3/9yv3/2zfu" +
  "/9+/c///8YP7/8+f3P9//eL+//s39/8/f7j///377///P97n8rgKZW5kc3RyZWFtCmVuZG9iago1IDAgb2JqCjw8IC9UeXBlIC9Q" +
  "YWdlIC9QYXJlbnQgMiAwIFIgL01lZGlhQm94IFswIDAgMjAwIDEyMF0gL1Jlc291cmNlcyA8PCAvRm9udCA8PCAvRjEgMyAwIFIg" +
  "Pj4gL1hPYmplY3QgPDwgL0ltMCA0IDAgUiA+PiA+PiAvQ29udGVudHMgNiAwIFIgPj4KZW5kb2JqCjYgMCBvYmoKPDwgL0xlbmd0" +
  "aCAxNTggL0ZpbHRlciAvRmxhdGVEZWNvZGUgPj4Kc3RyZWFtCnicNc67DoIwAEbhvU/xu6EDtNxdjZqYOGjSF0AoUKBULuX29IbB" +
  "nPlLzoXDuTMwHzwHi8GfiFz4MXhGLF4KdEamNT69nlvkekFl1HeAnkSPsRRokm1FpgtQ5np+EEbx2T6CV+AnYr2StIZa8dELZjmW" +
  "yOUkkOlNtGhkZ3SPyhTD4Q9unHQIQtA9mwb7ihfalCJVcB6K4qrxJj9egTKdCmVuZHN0cmVhbQplbmRvYmoKeHJlZgowIDcKMDAw" +
  "MDAwMDAwMCA2NTUzNSBmIAowMDAwMDAwMDE1IDAwMDAwIG4gCjAwMDAwMDAwNjQgMDAwMDAgbiAKMDAwMDAwMDEyMSAwMDAwMCBu" +
  "IAowMDAwMDAwMjE4IDAwMDAwIG4gCjAwMDAwMDIzODEgMDAwMDAgbiAKMDAwMDAwMjUzMyAwMDAwMCBuIAp0cmFpbGVyCjw8IC9T" +
  "aXplIDcgL1Jvb3QgMSAwIFIgPj4Kc3RhcnR4cmVmCjI3NjMKJSVFT0YK";
