import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";

import type { LinkPreview } from "@/lib/links";

import { useLinkPreview } from "./useLinkPreview";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

it("answers null until the preview arrives, and drops an answer for an address no longer shown", async () => {
  const pending = new Map<string, (p: LinkPreview) => void>();
  const lookup = (url: string) => new Promise<LinkPreview>((resolve) => pending.set(url, resolve));
  const seen: (string | null)[] = [];
  function Probe({ url }: { url: string | null }) {
    seen.push(useLinkPreview(url, lookup)?.title ?? null);
    return null;
  }
  const root = createRoot(document.createElement("div"));
  await act(async () => root.render(<Probe url="https://a.test/" />));
  await act(async () => root.render(<Probe url="https://b.test/" />));
  await act(async () => pending.get("https://a.test/")!({ url: "https://a.test/", title: "A" }));
  expect(seen.at(-1)).toBeNull();
  await act(async () => pending.get("https://b.test/")!({ url: "https://b.test/", title: "B" }));
  expect(seen.at(-1)).toBe("B");
  await act(async () => root.render(<Probe url={null} />));
  expect(seen.at(-1)).toBeNull();
  act(() => root.unmount());
});
