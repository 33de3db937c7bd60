"use client";
// The picture-in-picture window: a thin title bar that moves the window over the view that takes
// the target (a view that draws the whole window, as the sticky note does, goes without it).
import { createElement, useEffect } from "react";

import { BootPlaceholder } from "@/components/BootPlaceholder";
import { installDragRegions, isDesktop } from "@/lib/client";
import { pipViewFor, type PipTarget } from "@/lib/window";
import { WEB_PREFIX, webAddress } from "@/lib/workspace";

import "./pip.css";

/** The bar's title: a web page's address, else the last segment of the path. */
export function pipTitle(rel: string): string {
  if (rel.startsWith(WEB_PREFIX)) return webAddress(rel);
  const parts = rel.split("/");
  return parts[parts.length - 1] || rel;
}

export function PipWindow({ target }: { target: PipTarget }) {
  useEffect(() => (isDesktop() ? installDragRegions() : undefined), []);
  const view = pipViewFor(target);
  if (!view) return <BootPlaceholder text="Loading…" />;
  const body = createElement(view.component, { target });
  if (view.bare) return body;
  return (
    <div className="orv-pip">
      <div className="orv-pip__bar" data-orvane-drag-region="deep">
        <span className="orv-pip__title">{pipTitle(target.relPath)}</span>
      </div>
      <div className="orv-pip__body">{body}</div>
    </div>
  );
}
