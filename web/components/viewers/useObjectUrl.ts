// An object URL of a file's contents for the elements that show it (pictures, audio, video, the
// download link); revoked when the contents change or the viewer closes.
import { useEffect, useState } from "react";

import { base64ToBytes } from "@/lib/workspace";

/** The URL of `base64` as a blob of `type`; null until it is made. */
export function useObjectUrl(base64: string | null | undefined, type: string): string | null {
  const [made, setMade] = useState<{ url: string; base64: string; type: string } | null>(null);
  useEffect(() => {
    if (base64 == null) return;
    const url = URL.createObjectURL(new Blob([base64ToBytes(base64) as BlobPart], { type }));
    setMade({ url, base64, type });
    return () => URL.revokeObjectURL(url);
  }, [base64, type]);
  // a URL made of older contents is never shown for newer ones
  return made && made.base64 === base64 && made.type === type ? made.url : null;
}
