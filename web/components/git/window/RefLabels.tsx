"use client";

import { refLabel } from "@/lib/git";

const KIND_CLASS = {
  head: "orv-gitgraph__ref--head",
  tag: "orv-gitgraph__ref--tag",
  remote: "orv-gitgraph__ref--remote",
  local: "orv-gitgraph__ref--local",
};

/** At most two ref labels and "+N" for the rest; the title lists every ref. */
export function RefLabels({ refs, max = 2 }: { refs: readonly string[]; max?: number }) {
  const all = refs;
  if (all.length === 0) return null;
  const shown = all.slice(0, max);
  return (
    <span className="orv-gitgraph__refs" title={all.join(", ")}>
      {shown.map((r) => {
        const { kind, text } = refLabel(r);
        return (
          <span key={r} className={`orv-gitgraph__ref ${KIND_CLASS[kind]}`}>
            {text}
          </span>
        );
      })}
      {all.length > max && <span className="orv-gitgraph__ref orv-gitgraph__ref--more">+{all.length - max}</span>}
    </span>
  );
}
