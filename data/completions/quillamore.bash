# bash completion for quillamore: its commands and the options each one takes.

_quillamore() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="save restore pin undo move-window identify pause resume status list settings"

    local command="" word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in
        -*) ;;
        *)
            command=$word
            break
            ;;
        esac
    done

    # a layout's name or a display number: the user's own words
    case $prev in
    --pin | pin | move-window) return 0 ;;
    esac

    local words
    case $command in
    "") words="$commands --help --version --verbose" ;;
    restore) words="--pin" ;;
    list) words="--json" ;;
    *) return 0 ;;
    esac
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
}

complete -F _quillamore quillamore
