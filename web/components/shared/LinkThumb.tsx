"use client";

import { useState } from "react";

export type LinkThumbKind = "web" | "youtube";
export type LinkThumbVariant = "card" | "compact";

/** One image to try: the page's own image or a favicon. */
export interface ThumbCandidate {
  src: string;
  role: "og" | "fav";
}

function parseUrl(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

const isHttp = (u: URL) => u.protocol === "http:" || u.protocol === "https:";

/** The images to try in order: page image, given favicon, then the origin's /favicon.ico. */
export function thumbCandidates(url: string, image?: string | null, favicon?: string | null): ThumbCandidate[] {
  const out: ThumbCandidate[] = [];
  const add = (src: string | null | undefined, role: ThumbCandidate["role"]) => {
    const s = src?.trim();
    if (s && !out.some((c) => c.src === s)) out.push({ src: s, role });
  };
  add(image, "og");
  add(favicon, "fav");
  const parsed = parseUrl(url);
  if (parsed && isHttp(parsed)) add(`${parsed.origin}/favicon.ico`, "fav");
  return out;
}

/**
 * The sandbox of the fallback frame. A framed page may keep its own origin only when that
 * origin is another http(s) site: with the app's own origin, "allow-same-origin" next to
 * "allow-scripts" would let the framed page script the app itself.
 */
export function frameSandbox(url: string, pageOrigin: string | null = currentOrigin()): string {
  const parsed = parseUrl(url);
  if (!parsed || !isHttp(parsed) || pageOrigin == null || parsed.origin === pageOrigin) return "allow-scripts";
  return "allow-scripts allow-same-origin";
}

function currentOrigin(): string | null {
  return typeof window === "undefined" ? null : window.location.origin;
}

export interface LinkThumbProps {
  url: string;
  image?: string | null;
  favicon?: string | null;
  kind?: LinkThumbKind;
  allowIframe?: boolean;
  variant?: LinkThumbVariant;
  className?: string;
}

/** A thumbnail for a web link: the first candidate image that loads, else a frame or an icon. */
export function LinkThumb({ url, image, favicon, kind = "web", allowIframe = false, variant = "card", className }: LinkThumbProps) {
  const candidates = thumbCandidates(url, image, favicon);
  const key = JSON.stringify([url, candidates]);
  // The position in the chain; it starts over whenever the address or its images change.
  const [failed, setFailed] = useState({ key, count: 0 });
  const position = failed.key === key ? failed.count : 0;
  const current = candidates[position];

  const classes = ["orv-linkthumb"];
  if (variant === "compact") classes.push("orv-linkthumb--compact");

  let body;
  if (current) {
    body = (
      <>
        <img
          key={`${position}:${current.src}`}
          className={current.role === "og" ? "orv-linkthumb__og" : "orv-linkthumb__fav"}
          src={current.src}
          alt=""
          loading="lazy"
          decoding="async"
          referrerPolicy="no-referrer"
          onError={() => setFailed({ key, count: position + 1 })}
        />
        {kind === "youtube" && current.role === "og" ? (
          <span className="orv-linkthumb__play" aria-hidden="true">
            ▶
          </span>
        ) : null}
      </>
    );
  } else if (allowIframe && parseUrl(url)) {
    body = (
      <iframe
        className="orv-linkthumb__frame"
        src={url}
        sandbox={frameSandbox(url)}
        loading="lazy"
        scrolling="no"
        tabIndex={-1}
        title=""
        aria-hidden="true"
      />
    );
  } else {
    classes.push("orv-linkthumb--icon");
    body = (
      <span className="orv-linkthumb__icon" aria-hidden="true">
        ↗
      </span>
    );
  }
  if (className) classes.push(className);
  return <div className={classes.join(" ")}>{body}</div>;
}
