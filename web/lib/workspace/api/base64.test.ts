import { describe, expect, it } from "vitest";

import { BASE64_SLICE, base64Size, base64ToBytes, base64ToText, bytesToBase64, textToBase64 } from "./base64";

describe("Base64", () => {
  it.each([
    ["", 0],
    ["QUJD", 3],
    ["QUI=", 2],
    ["QQ==", 1],
    ["QUJDRA==", 4],
    ["QUJDREU=", 5],
    ["QUJDREVG", 6],
  ])("counts %j as %i bytes", (text, size) => {
    expect(base64Size(text)).toBe(size);
  });

  it.each([0, 1, 2, 3, BASE64_SLICE - 1, BASE64_SLICE, BASE64_SLICE + 1, 3 * BASE64_SLICE + 7])(
    "encodes %i bytes in slices as one standard text",
    (length) => {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 7919 + (i >> 8)) % 256);
      const text = bytesToBase64(bytes);
      expect(text).toBe(Buffer.from(bytes).toString("base64"));
      expect(base64Size(text)).toBe(length);
      expect(base64ToBytes(text)).toEqual(bytes);
    },
  );

  it("encodes text as UTF-8", () => {
    const text = "héllo 한글 日本語 🎉";
    expect(textToBase64(text)).toBe(Buffer.from(text, "utf8").toString("base64"));
    expect(base64Size(textToBase64(text))).toBe(Buffer.byteLength(text, "utf8"));
    expect(base64ToText(textToBase64(text))).toBe(text);
  });
});
