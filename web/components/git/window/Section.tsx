"use client";
// A collapsible sidebar section whose head stays stacked at the top while the sidebar scrolls.
import { type ReactNode, useState } from "react";

export function Section({ title, count, index, children }: { title: string; count?: ReactNode; index: number; children: ReactNode }) {
  const [open, setOpen] = useState(true);
  return (
    <section className="orv-gitkside__section" aria-label={title}>
      <button
        type="button"
        className="orv-gitkside__head"
        style={{ ["--orv-gitkside-stack-top" as string]: `${30 * index}px` }}
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
      >
        <span className="orv-gitkside__caret">{open ? "▾" : "▸"}</span>
        <span className="orv-gitkside__title">{title}</span>
        {count != null && <span className="orv-gitkside__count">{count}</span>}
      </button>
      {open && <div className="orv-gitkside__body">{children}</div>}
    </section>
  );
}
