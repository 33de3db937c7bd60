// The frame's line icons (20 × 20, drawn in the text's colour, as the activity bar draws its
// own): used where a mark carries meaning, so that it never depends on an emoji font.
import type { ReactNode } from "react";

function Svg({ size = 14, children }: { size?: number; children: ReactNode }) {
  return (
    <svg
      className="orv-icon"
      viewBox="0 0 20 20"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

type IconProps = { size?: number };

export const EyeIcon = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M2 10s3-5.5 8-5.5S18 10 18 10s-3 5.5-8 5.5S2 10 2 10z" />
    <circle cx="10" cy="10" r="2.5" />
  </Svg>
);

export const EyeOffIcon = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M2 10s3-5.5 8-5.5S18 10 18 10s-3 5.5-8 5.5S2 10 2 10z" />
    <circle cx="10" cy="10" r="2.5" />
    <path d="M3.5 3.5l13 13" />
  </Svg>
);

export const KeyIcon = ({ size }: IconProps) => (
  <Svg size={size}>
    <circle cx="6.5" cy="10" r="3.5" />
    <path d="M10 10h8M15 10v3M17.5 10v2" />
  </Svg>
);

export const TrashIcon = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M3.5 5.5h13M8 5.5V3.5h4v2M5 5.5l1 11h8l1-11M8.5 8.5v5M11.5 8.5v5" />
  </Svg>
);

export const BrokenLinkIcon = ({ size }: IconProps) => (
  <Svg size={size}>
    <path d="M8.5 6.5l1-1a3.5 3.5 0 015 5l-1 1M11.5 13.5l-1 1a3.5 3.5 0 01-5-5l1-1M3 3l2.5 2.5M17 17l-2.5-2.5" />
  </Svg>
);
