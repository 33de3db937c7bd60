"use client";
// Markdown written by other people (request bodies, reviews, comments), shown inside the
// application's own page: raw HTML is dropped, every address is resolved against the text's own
// address and kept only when it is http(s), links open through the link opener (never in this
// page), and images load without a referrer.
import type { AnchorHTMLAttributes, ImgHTMLAttributes } from "react";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";

import { openOutsideLink } from "@/lib/client";

/** The http(s) address `url` names relative to `base`, or "" for anything else. */
export function safeAddress(url: string, base: string): string {
  try {
    const resolved = base ? new URL(url, base) : new URL(url);
    return resolved.protocol === "http:" || resolved.protocol === "https:" ? resolved.href : "";
  } catch {
    return "";
  }
}

function Link({ href, children }: AnchorHTMLAttributes<HTMLAnchorElement>) {
  if (!href) return <span>{children}</span>;
  return (
    <a
      href={href}
      rel="noopener noreferrer"
      target="_blank"
      onClick={(e) => {
        e.preventDefault();
        void openOutsideLink(href);
      }}
    >
      {children}
    </a>
  );
}

function Image({ src, alt, title }: ImgHTMLAttributes<HTMLImageElement>) {
  if (typeof src !== "string" || src === "") return alt ? <span>{alt}</span> : null;
  return <img src={src} alt={alt ?? ""} title={title} referrerPolicy="no-referrer" loading="lazy" />;
}

export function SafeMarkdown({ text, base }: { text: string; base: string }) {
  return (
    <div className="orv-gitkpr__md">
      <Markdown remarkPlugins={[remarkGfm]} skipHtml urlTransform={(url) => safeAddress(url, base)} components={{ a: Link, img: Image }}>
        {text}
      </Markdown>
    </div>
  );
}
