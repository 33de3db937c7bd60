// The AI profiles the assistant's agent-screen tools may show: each workspace's saved profiles,
// read from its AI settings, without their keys.
import type { ProfileSource } from "@/lib/agents";
import { readAiSettings } from "@/lib/settings";

export const hubProfiles: ProfileSource = (root) => {
  const s = readAiSettings(root);
  return {
    selectedId: s.selectedId,
    profiles: s.profiles.map((p) => ({ id: p.id, name: p.name, provider: p.provider, model: p.model })),
  };
};
