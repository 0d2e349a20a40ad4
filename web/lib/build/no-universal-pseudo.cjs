// PostCSS: takes ::before and ::after out of selector lists that otherwise hold only the universal
// selector and pseudo-elements (the CSS reset's `*, ::before, ::after, ::backdrop`). A ::before
// rule that can match every element has the engine resolve two more styles for each element it
// draws, to learn that no pseudo-element is wanted: about two fifths of the style time of a
// record table. The few pseudo-elements the pages draw set their own box.
const PSEUDO = /^\*?::?(before|after)$/;
const UNIVERSAL_ONLY = /^\*?(::?[a-z-]+)?$/;

/** @returns {import("postcss").Plugin} */
function noUniversalPseudo() {
  return {
    postcssPlugin: "no-universal-pseudo",
    Rule(rule) {
      const selectors = rule.selectors.map((s) => s.trim());
      if (!selectors.includes("*") || !selectors.every((s) => UNIVERSAL_ONLY.test(s))) return;
      const kept = selectors.filter((s) => !PSEUDO.test(s));
      if (kept.length !== selectors.length) rule.selectors = kept;
    },
  };
}
noUniversalPseudo.postcss = true;

module.exports = noUniversalPseudo;
