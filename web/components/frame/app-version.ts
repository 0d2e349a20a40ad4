// Inlined at build time from the shared app.config.json (see next.config.mjs).
export const APP_VERSION: string = process.env.VELK_APP_VERSION ?? "";
