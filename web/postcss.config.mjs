import { fileURLToPath } from "node:url";

// Plugins by name, as the bundler loads them; our own by its full path.
const config = {
  plugins: {
    "@tailwindcss/postcss": {},
    [fileURLToPath(new URL("./lib/build/no-universal-pseudo.cjs", import.meta.url))]: {},
  },
};

export default config;
