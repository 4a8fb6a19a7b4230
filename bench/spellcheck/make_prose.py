#!/usr/bin/env python3
"""Writes N lines (default 10,000) of ordinary English prose, the same every time: sentences of
common words with names, numbers, contractions, quotes, an occasional web or mail address, and
about one typo in fifty words, so the checker sees the mix an editor's notes hold.

    make_prose.py OUTPUT [LINES]
"""
import random
import sys

DETERMINERS = "the a this that every each some our their my your his her its another one".split()
NOUNS = """time year people way day man woman child world life hand part place case week company system
program question work government number night point home water room mother area money story fact month
lot right study book eye job word business issue side kind head house service friend father power hour
game line end member law car city community name president team minute idea kid body information back
parent face others level office door health person art war history party result change morning reason
research girl guy moment air teacher force education garden kitchen letter window river mountain table
report meeting project note library reminder backup folder document picture evening dinner journey
garden street village market weather winter summer answer problem decision letter voice music""".split()
VERBS_PAST = """said found took made came thought looked wanted gave used told asked worked seemed felt
tried left called kept began showed heard played moved lived believed brought wrote sat stood lost paid
met included continued learned changed led understood watched followed stopped created spoke read spent
grew opened walked offered remembered considered appeared bought waited served sent expected built stayed
reached raised passed sold decided returned explained hoped developed carried""".split()
VERBS_BASE = """keep write read check save open close find bring carry plan start finish share build
remember forget follow visit improve answer consider describe explain prepare collect organize""".split()
ADJECTIVES = """good new first last long great little own other old right big high different small large
next early young important few public bad same able late hard major better economic strong possible
whole free military true federal international full special easy clear recent certain personal open red
difficult available likely short single medical current wrong private past foreign fine common poor
natural significant similar hot dead central happy serious ready simple left physical general
environmental financial blue democratic dark various entire close legal religious cold final main
green nice huge popular traditional cultural quiet careful bright warm gentle""".split()
ADVERBS = """quickly slowly carefully quietly really almost always never often sometimes usually
finally suddenly probably certainly clearly simply nearly easily early later soon again""".split()
PREPOSITIONS = "in on at with from into during after before under over about through near behind".split()
NAMES = "Anna Ben Carla David Elena Frank Grace Henry Isabel Jack Laura Martin Nora Oscar Paula".split()
PLACES = "London Paris Berlin Boston Chicago Madrid Vienna Dublin Oslo Lisbon Toronto Sydney".split()
CONNECTIVES = ["and then", "but", "because", "so", "while", "although", "when", "after"]
CONTRACTIONS = ["don't", "can't", "it's", "we're", "they'll", "isn't", "wasn't", "I'm", "you've"]


def noun_phrase(rng):
    words = [rng.choice(DETERMINERS)]
    if rng.random() < 0.5:
        words.append(rng.choice(ADJECTIVES))
    words.append(rng.choice(NOUNS))
    return " ".join(words)


def clause(rng):
    subject = rng.choice(NAMES) if rng.random() < 0.3 else noun_phrase(rng)
    parts = [subject]
    if rng.random() < 0.25:
        parts.append(rng.choice(ADVERBS))
    parts.append(rng.choice(VERBS_PAST))
    parts.append(noun_phrase(rng))
    if rng.random() < 0.5:
        place = rng.choice(PLACES) if rng.random() < 0.3 else noun_phrase(rng)
        parts += [rng.choice(PREPOSITIONS), place]
    return " ".join(parts)


def sentence(rng):
    kind = rng.random()
    if kind < 0.1:
        text = f"{rng.choice(CONTRACTIONS)} {rng.choice(VERBS_BASE)} {noun_phrase(rng)} {rng.choice(ADVERBS)}"
    elif kind < 0.15:
        text = f"{clause(rng)} on {rng.randint(1, 28)} May at {rng.randint(1, 12)} o'clock"
    elif kind < 0.18:
        text = f"{clause(rng)}, see https://example.org/{rng.choice(NOUNS)} or write to {rng.choice(NAMES).lower()}@example.com"
    elif kind < 0.25:
        text = f"\"{clause(rng)},\" {rng.choice(NAMES)} said"
    elif kind < 0.55:
        text = f"{clause(rng)} {rng.choice(CONNECTIVES)} {clause(rng)}"
    else:
        text = clause(rng)
    text = " ".join(typo(rng, w) for w in text.split(" "))
    return text[0].upper() + text[1:] + rng.choice([".", ".", ".", "!", "?"])


def typo(rng, word):
    if len(word) < 5 or not word.isalpha() or rng.random() > 0.02:
        return word
    i = rng.randrange(1, len(word) - 2)
    return word[:i] + word[i + 1] + word[i] + word[i + 2:]


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rng = random.Random(20260514)
    with open(out, "w", encoding="utf-8") as f:
        for _ in range(count):
            f.write(" ".join(sentence(rng) for _ in range(rng.randint(1, 3))) + "\n")


if __name__ == "__main__":
    main()
