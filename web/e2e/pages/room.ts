// How much longer than on a quiet machine a case may take: on CI the runner may be loaded and
// have two cores (the configuration's default per case grows the same way).
export const ROOM = process.env.CI ? 2 : 1;
